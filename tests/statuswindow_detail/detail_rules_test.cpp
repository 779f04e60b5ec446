// The status window's decisions that need no window: the condition table,
// where a remembered position lands, what a copy-data block asks for, and
// what the version dialog shows for the library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/statuswindow/conditiontable.h"
#include "core/statuswindow/copydatarequest.h"
#include "core/statuswindow/versiondlg.h"
#include "core/statuswindow/windowplacement.h"
#include "foundation/jobinfoblock.h"

namespace {

// --- ConditionTable -----------------------------------------------------------

struct ConditionCase {
  // One row per case: the start type, the error flag and phase that ConditionCode combines, the
  // three extra facts, and the type expected next.
  const char* what;
  int type;
  bool error;
  JobPhase phase;
  bool autoClose;
  bool help;
  bool sameStatus;
  int next;
};

// By the case labels, types 1 to 4 are pop-up, detail, progress and hidden, and 0 means the window
// closes.
TEST(ConditionTable, NextTypeFollowsTheFirstApplyingRow) {
  const ConditionCase cases[] = {
      {"pop-up start, printer normal, no job: closes", 1, false, JobPhase::kReady, true, false, false, 0},
      {"detail start, printer normal, no job: stays", 2, false, JobPhase::kReady, false, false, false, 2},
      {"auto-close with help open: hides instead", 2, false, JobPhase::kReady, true, true, false, 4},
      {"ready with an error: detail", 4, true, JobPhase::kReady, true, false, false, 2},
      {"error while printing: pop-up from detail", 2, true, JobPhase::kPrinting, false, false, false, 1},
      {"error while printing: pop-up from progress", 3, true, JobPhase::kPrinting, true, false, false, 1},
      {"error while printing: pop-up from hidden", 4, true, JobPhase::kPrinting, true, false, true, 1},
      {"printing normally: progress", 4, false, JobPhase::kPrinting, true, false, false, 3},
      {"queued, same error as before: stays hidden", 4, true, JobPhase::kWaiting, true, false, true, 4},
      {"queued, a new error: pop-up", 4, true, JobPhase::kWaiting, true, false, false, 1},
      {"queued, error in the pop-up: stays", 1, true, JobPhase::kWaiting, false, false, false, 1},
      {"queued, normal, auto-close detail: hides", 2, false, JobPhase::kWaiting, true, false, false, 4},
      {"queued, normal, progress without auto-close: detail", 3, false, JobPhase::kWaiting, false, false, false, 2},
      {"queued, normal, hidden: stays hidden", 4, false, JobPhase::kWaiting, false, false, false, 4},
      {"queued, error, detail: stays", 2, true, JobPhase::kWaiting, false, false, true, 2},
  };
  for (const ConditionCase& c : cases) {
    // Field order: type, combined condition code, auto-close, help open, same status as before.
    CConditionFacts facts{c.type, ConditionCode(c.error, c.phase), c.autoClose, c.help, c.sameStatus};
    EXPECT_EQ(c.next, NextDialogType(facts)) << c.what;
  }
}

// All 4 types by 3 phases by 2 error states by 8 extra combinations, 192 sets of facts in all,
// must each find a row with index 0 or above.
TEST(ConditionTable, EveryCodeOfEveryTypeHasARow) {
  for (int type = 1; type <= 4; ++type)
    for (JobPhase phase : {JobPhase::kReady, JobPhase::kPrinting, JobPhase::kWaiting})
      for (bool error : {false, true})
        for (int extras = 0; extras < 8; ++extras) {
          // Bit 0 is auto-close, bit 1 help open, bit 2 same status, so extras 5 means auto-close
          // with the same status.
          CConditionFacts facts{type, ConditionCode(error, phase), (extras & 1) != 0, (extras & 2) != 0,
                                (extras & 4) != 0};
          // On failure the message gives the type and the combined condition code.
          EXPECT_GE(ApplyingConditionRow(facts), 0) << type << " " << facts.condition;
        }
}

// --- Remembered positions -----------------------------------------------------

TEST(WindowPlacement, OnScreenPositionsStayOffScreenOnesGiveWay) {
  // Each case holds the saved coordinate, the window size, the screen limit, the edge flag, then
  // the expected coordinate and whether it was replaced.
  struct Case {
    int saved, size, limit;
    bool edge;
    int value;
    bool replaced;
  } cases[] = {
      {100, 400, 1024, false, 100, false},
      {-50, 400, 1024, false, -50, false},                // partly visible: kept
      {kPositionNotSet, 400, 1024, false, 312, true},     // never written: centred
      {kPositionNotSet, 400, 1024, true, 624, true},      // progress: at the right edge
      {1024, 400, 1024, false, 312, true},                // starts beyond the edge
      {-400, 400, 1024, true, 624, true},                 // ends at 0
      {-2147483647 - 1, 400, 768, false, 184, true},      // no overflow at the extremes
      {2147483647, 400, 768, true, 368, true},
  };
  // Worked numbers for a replacement: centred on 1024 is (1024 - 400) / 2 = 312, at the edge 1024
  // - 400 = 624; on 768 these are 184 and 368, even when the saved value is INT_MIN or INT_MAX.
  for (const Case& c : cases) {
    const CPlacedCoordinate placed = PlaceCoordinate(c.saved, c.size, c.limit, c.edge);
    EXPECT_EQ(c.value, placed.value) << c.saved;
    EXPECT_EQ(c.replaced, placed.replaced) << c.saved;
  }
}

// --- Copy-data requests -------------------------------------------------------

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(b.data() + at, &v, 4); }

// No block is refused; a job ID above 0 asks to add that job, while job 0, a job ID that does not
// parse and a job ID that overflows all fall back to the detail view.
TEST(CopyDataRequest, JobDetailOrNothing) {
  CCopyDataRequest r = ParseCopyDataRequest(nullptr, 0);
  EXPECT_EQ(CopyDataKind::kRefused, r.kind);

  std::vector<uint8_t> job = jobinfo::BuildJobBlock(7, 3);
  r = ParseCopyDataRequest(job.data(), job.size());
  EXPECT_EQ(CopyDataKind::kAddJob, r.kind);
  EXPECT_EQ(7u, r.jobId);
  EXPECT_EQ(3u, r.option);

  std::vector<uint8_t> detail = jobinfo::BuildJobBlock(0, 0);
  EXPECT_EQ(CopyDataKind::kDetail, ParseCopyDataRequest(detail.data(), detail.size()).kind);

  // A block with a single job-ID text entry, "0", and nothing in the second list.
  const std::vector<uint8_t> zero = jobinfo::BuildBlock({{jobinfo::kTypeJobId, u"0"}}, {});
  EXPECT_EQ(CopyDataKind::kDetail, ParseCopyDataRequest(zero.data(), zero.size()).kind) << "job 0 is no job";
  const std::vector<uint8_t> huge = jobinfo::BuildBlock({{jobinfo::kTypeJobId, u"99999999999"}}, {});
  EXPECT_EQ(CopyDataKind::kDetail, ParseCopyDataRequest(huge.data(), huge.size()).kind) << "overflow";
  // A leading space and a plus sign are accepted in the job ID, giving 12, while the overflowing
  // option becomes 0 without refusing the block.
  const std::vector<uint8_t> badOption =
      jobinfo::BuildBlock({{jobinfo::kTypeJobId, u" +12"}, {jobinfo::kTypeOption, u"99999999999"}}, {});
  r = ParseCopyDataRequest(badOption.data(), badOption.size());
  EXPECT_EQ(CopyDataKind::kAddJob, r.kind);
  EXPECT_EQ(12u, r.jobId);
  EXPECT_EQ(0u, r.option) << "an option that overflows counts as none";

  // The same job with the list {1, 8, 2} as third argument gives kNothing instead of kAddJob.
  const std::vector<uint8_t> nothing = jobinfo::BuildJobBlock(7, 1, {1, 8, 2});
  EXPECT_EQ(CopyDataKind::kNothing, ParseCopyDataRequest(nothing.data(), nothing.size()).kind);
}

// Each case overwrites one 32-bit field at the given byte offset of a copy of a good block; one
// bad size or offset makes the parser refuse the whole block.
TEST(CopyDataRequest, LyingSizesAndOffsetsAreRefusedWhole) {
  const std::vector<uint8_t> good = jobinfo::BuildJobBlock(42, 1, {1});
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"total 0", 0, 0},
      {"total beyond the bytes received", 0, static_cast<uint32_t>(good.size() + 1)},
      {"entry table past the end", 4, 0xFFFFFFF0u},
      {"data area past the end", 8, 0x7FFFFFFFu},
      {"more entries than fit", 16, 0x10000000u},
      {"data length past the end", 20, 0xFFFFFFFFu},
      {"entry data offset past the end", 24, 0xFFFFFFFFu},
      {"entry data size past the end", 28, 0xFFFFFFF0u},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so exactly one field is wrong at a time.
    std::vector<uint8_t> bad = good;
    Put(bad, c.at, c.value);
    EXPECT_EQ(CopyDataKind::kRefused, ParseCopyDataRequest(bad.data(), bad.size()).kind) << c.what;
  }
  // The good block's first 23 bytes alone are refused as shorter than a header.
  EXPECT_EQ(CopyDataKind::kRefused, ParseCopyDataRequest(good.data(), 23).kind) << "shorter than a header";
}

// --- Library version of the version dialog ------------------------------------

CLibraryFacts Facts(const wchar_t* file, DWORD generation, bool network, DWORD agent, bool key,
                    const wchar_t* base = L"", const wchar_t* v2 = L"", const wchar_t* v4 = L"") {
  // The three version strings are empty unless given, the usual case for the rows below.
  CLibraryFacts facts;
  facts.libraryFile = file;
  facts.generation = generation;
  facts.networkName = network;
  facts.agentType = agent;
  facts.keyPresent = key;
  facts.baseVersion = base;
  facts.version2 = v2;
  facts.version4 = v4;
  return facts;
}

// Whether the library version is shown and its text depend on the library file, generation,
// network set-up, agent type, information key and which version strings exist; two versions are
// joined as "specific / base".
TEST(VersionDialog, LibraryVersionByGenerationAndNetworkSetUp) {
  struct Case {
    const char* what;
    CLibraryFacts facts;
    bool shown;
    std::wstring text;
  } cases[] = {
      {"generation 1: the base version", Facts(L"QVAPI.DLL", 1, false, 0, true, L"3.10"), true, L"3.10"},
      {"no information key: hidden", Facts(L"QVAPI.DLL", 1, false, 0, false), false, L""},
      {"generation 3: hidden", Facts(L"QVAPI3.DLL", 0, false, 0, true, L"3.10"), false, L""},
      {"generation 2 with its own version", Facts(L"QVAPI2.DLL", 0, false, 0, true, L"3.10", L"2.05"), true,
       L"2.05"},
      {"generation 2, network set-up: both", Facts(L"QVAPI2.DLL", 2, true, 0, true, L"3.10", L"2.05"), true,
       L"2.05 / 3.10"},
      {"generation 4 without its version, network: the base", Facts(L"QVAPI4.DLL", 4, true, 0, true, L"3.10"),
       true, L"3.10"},
      {"generation 4 with an agent, no network set-up: hidden",
       Facts(L"QVAPI4.DLL", 4, false, 1, true, L"3.10", L"", L"4.01"), false, L""},
      {"generation 4 with an agent and a network set-up",
       Facts(L"QVAPI4.DLL", 9, true, 1, true, L"3.10", L"", L"4.01"), true, L"4.01 / 3.10"},
      {"generation 4 with an agent, no base version: hidden",
       Facts(L"QVAPI4.DLL", 4, true, 1, true, L"", L"", L"4.01"), false, L""},
      {"forced with an empty base version: shown, text unchanged", Facts(L"QVAPI.DLL", 0, false, 0, true), true,
       L""},
  };
  // Both the shown flag and the text are checked, so a hidden result must also carry an empty
  // text.
  for (const Case& c : cases) {
    const CLibraryVersion v = ComposeLibraryVersion(c.facts);
    EXPECT_EQ(c.shown, v.shown) << c.what;
    EXPECT_EQ(c.text, v.text) << c.what;
  }
}

}  // namespace
