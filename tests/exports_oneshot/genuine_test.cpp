// The genuine-cartridge check through the real exports, against the sample
// printers: the cartridge byte of PrGetPrinterStatus2 (no window) and
// PrCheckGenuineCartridgeA / W with their result and detail layouts.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/include/monicore.h"
#include "monicore_loader.h"
#include "core/consumables/csicnoticeres.h"
#include "tests/support/cartridge_replies.h"
#include "tests/support/gui_harness.h"
#include "tests/support/wait_until.h"
#include "tests/support/log_lines.h"
#include "tests/support/test_driver.h"
#include "tests/support/vprinter_fixture.h"

namespace {

// These names match the bracketed section headers written by LocalSection and NetworkSection, so
// each query is answered from that printer's section of the scenario.
const wchar_t kLocal[] = L"Sample Inkjet Local";
const wchar_t kNetwork[] = L"Sample Inkjet Network";

using stmtest::CartridgeStatusHex;
using stmtest::ChipReplyHex;

// The section holds an SX-100 device ID, one channel 0x10000005 with flags 0x0007, and the given
// Status reply. The extra lines (replies, faults) are appended unchanged after it, so each extra
// line must end with its own newline.
std::string LocalSection(const std::string& status, const std::string& extra = "") {
  return "[Sample Inkjet Local]\nDeviceID=MFG:SAMPLE;CMD:ESCPL2,BDC;MDL:SX-100;CLS:PRINTER;\n"
         "Channels=0x10000005:0x0007\nStatus=" + status + "\n" + extra;
}

class GenuineCheck : public ::testing::Test {
 protected:
  // Load returns false unless all five exports resolved, so no test runs with a missing entry
  // point.
  void SetUp() override { ASSERT_TRUE(api.Load()) << "monicore.dll with the genuine-cartridge exports"; }
  // These modules are checked before api.Unload, so the check covers what the exports left loaded
  // while monicore is still in the process.
  void TearDown() override {
    for (const wchar_t* name : {L"QVAPI.DLL", L"sxres.dll", L"sxbmp.dll"})
      EXPECT_FALSE(IsModuleLoaded(name)) << "still loaded after the check";
    api.Unload();
  }
  BYTE CartridgeByte(const wchar_t* printer) {
    // The byte is seeded with 0xAA so that a byte the export never wrote shows as 0xAA, not as one
    // of the real values 0, 1 or 2.
    BYTE cartridge = 0xAA;
    QueryResult r = Query(api, printer, &cartridge);
    // This is EXPECT rather than ASSERT, so the byte is still returned and compared by the caller
    // when the query itself fails.
    EXPECT_GT(r.result, 0) << "the status query itself";
    return cartridge;
  }
  MonicoreExports api;
};

struct FlagCase {
  const char* name;
  int inks;
  long long rc, logo;
  BYTE expected;  // 2 passed, 1 a cartridge failed, 0 no judgement
};

TEST_F(GenuineCheck, CartridgeByteOfTheStatusQueryFollowsTheFlags) {
  // With two cartridges, RC 3 and logo 0 give 2. RC 0x2 with logo 0x0003 gives 1, because colour
  // is both named and flagged. RC 0x1 with logo 0x0002 gives 2, because only colour is flagged and
  // RC names black alone. Any cartridge count other than two gives 0.
  const FlagCase cases[] = {
      {"both genuine", 2, 3, 0x0000, 2},
      {"RC 0 taken as both, bit 8 folds onto black", 2, 0, 0x0100, 1},
      {"RC names colour only, logo flags both", 2, 0x2, 0x0003, 1},
      {"RC names black only, colour flagged", 2, 0x1, 0x0002, 2},
      {"RC missing taken as both", 2, -1, 0x0002, 1},
      {"RC marks no cartridge", 2, 0x4, 0x0001, 0},
      {"one cartridge reported", 1, 3, 0x0000, 0},
      {"three cartridges reported", 3, 3, 0x0000, 0},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scenario per row replaces the previous one, so rows cannot leak replies into each
    // other.
    stmtest::ScopedScenario scenario(LocalSection(CartridgeStatusHex(c.inks, c.rc, c.logo)));
    EXPECT_EQ(c.expected, CartridgeByte(kLocal));
  }
}

TEST_F(GenuineCheck, ChipRouteAsksBothCartridgesAndJudgesTheMakerText) {
  struct ChipCase {
    const char* name;
    std::string black, colour;
    BYTE expected;
  } cases[] = {
      {"both genuine", ChipReplyHex("01", "SXGENUINE"), ChipReplyHex("01", "SX-INK"), 2},
      {"colour from another maker", ChipReplyHex("01", "SXGENUINE"), ChipReplyHex("01", "REFILL CO"), 1},
      {"maker text differs in case", ChipReplyHex("01", "sxgenuine"), ChipReplyHex("01", "SX-INK"), 1},
      {"answer version 0 never fails", ChipReplyHex("00", "REFILL CO"), ChipReplyHex("00", "OTHER"), 2},
      {"an answer that does not decode on a local port moves on", "\"garbage\"", ChipReplyHex("01", "SX-INK"), 2},
  };
  for (const ChipCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A logo of -1 sends the check to the chips. The Reply keys are the command bytes for black
    // (last byte 01) and colour (last byte 10), as the journal lines below show.
    stmtest::ScopedScenario scenario(LocalSection(CartridgeStatusHex(2, 3, -1), "Reply.69 69 02 00 01 01 = " + c.black +
                                                                         "\nReply.69 69 02 00 01 10 = " + c.colour +
                                                                         "\n"));
    stmtest::ScopedJournal journal;
    EXPECT_EQ(c.expected, CartridgeByte(kLocal));
    // Exactly two commands on channel 10000005, black then colour. Even the undecodable black
    // answer is asked only once on a local port.
    EXPECT_EQ(journal.Lines(), (std::vector<std::string>{"10000005 696902000101", "10000005 696902000110"}));
  }
}

// The network section uses channel 4 with flags 0x8007, Snmp=1 and a fixed "st" reply. Every
// caller passes its own reply lines.
std::string NetworkSection(const std::string& status, const std::string& extra) {
  return "[Sample Inkjet Network]\nDeviceID=MFG:SAMPLE;CMD:ESCPL2,BDC,D4;MDL:SX-100;CLS:PRINTER;\n"
         "Channels=4:0x8007\nSnmp=1\nReply.\"st\" = \"@BDC ST2\" 0D 0A 03 00 01 01 04\nStatus=" +
         status + "\n" + extra;
}

TEST_F(GenuineCheck, NetworkPrinterIsAskedInSnmpFramesAndRetriesWhatDoesNotDecode) {
  const std::string colour = "Reply.69 69 02 00 01 10 = " + ChipReplyHex("01", "SX-INK") + "\n";
  const std::string blackGood = "Reply.69 69 02 00 01 01 = " + ChipReplyHex("01", "SXGENUINE") + "\n";
  // ReplyFirst answers only the first black query with text that does not decode.
  // ReplyFirstCount=2 extends it to two queries, and later queries fall through to the Reply line
  // of blackGood.
  const std::string blackBad = "ReplyFirst.69 69 02 00 01 01 = \"not a chip answer\"\n";
  const struct {
    const char* name;
    std::string replies;
    BYTE expected;
    // The count is one black query plus one per undecodable answer, capped at three. After the
    // third undecodable answer the byte is 0.
    size_t blackQueries;
  } cases[] = {
      {"the colour chip names another maker", blackGood + "Reply.69 69 02 00 01 10 = " +
                                                  ChipReplyHex("01", "REFILL CO") + "\n", 1, 1},
      {"an answer that does not decode, then a good one", blackBad + blackGood + colour, 2, 2},
      {"two that do not decode, then a good one",
       blackBad + "ReplyFirstCount.69 69 02 00 01 01 = 2\n" + blackGood + colour, 2, 3},
      {"three that do not decode end the check", "Reply.69 69 02 00 01 01 = \"not a chip answer\"\n" + colour, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stmtest::ScopedScenario scenario(NetworkSection(CartridgeStatusHex(2, 3, -1), c.replies));
    stmtest::ScopedJournal journal;
    EXPECT_EQ(c.expected, CartridgeByte(kNetwork));
    size_t blackQueries = 0;
    // The comparison adds 0 or 1 for each journal line carrying the black command bytes.
    for (const std::string& line : journal.Lines()) blackQueries += line.find("696902000101") != std::string::npos;
    EXPECT_EQ(c.blackQueries, blackQueries) << "the same query again after each answer that does not decode";
  }
}

TEST_F(GenuineCheck, ChipQueryFailureGivesNoJudgement) {
  // A QvReceive failure during the chip read gives no judgement here. Through
  // PrCheckGenuineCartridgeW the same fault gives -65.
  stmtest::ScopedScenario scenario(LocalSection(CartridgeStatusHex(2, 3, -1), "Fault.QvReceive = -17\n"));
  EXPECT_EQ(0, CartridgeByte(kLocal));
}

struct CheckOutcome {
  LONG code = 0;
  // size is in and out: the capacity handed to the export, then the size the export reports back.
  DWORD size = 0;
  GenuineCheckResult result{};
  std::vector<BYTE> detail;
};

CheckOutcome CheckW(const MonicoreExports& api, const wchar_t* printer, DWORD size) {
  CheckOutcome out;
  // The 0xEE fill makes every byte the export did not write recognisable afterwards.
  out.detail.assign(64, 0xEE);
  out.size = size;
  out.code = api.PrCheckGenuineCartridgeW(printer, &out.result, out.detail.data(), &out.size);
  return out;
}

TEST_F(GenuineCheck, DetailIsPackedWithItsOwnEntriesAddress) {
  stmtest::ScopedScenario scenario(LocalSection(CartridgeStatusHex(2, 3, 0x0000)));
  // One byte short gives -62, sets size to the required 28 and leaves the buffer untouched.
  CheckOutcome small = CheckW(api, kLocal, sizeof(GenuineCheckDetail) - 1);
  EXPECT_EQ(-62, small.code);
  EXPECT_EQ(sizeof(GenuineCheckDetail), small.size);
  EXPECT_EQ(0xEE, small.detail[0]) << "nothing written into a buffer that is too small";

  CheckOutcome ok = CheckW(api, kLocal, small.size);
  ASSERT_EQ(0, ok.code);
  EXPECT_EQ(0, ok.result.logoError);
  EXPECT_EQ(1, ok.result.userAnswer);
  // The offsets below hold only with 8-byte pointers: a 4-byte count, a pointer at offset 4, and
  // two 8-byte entries from offset 12, for 12 + 16 = 28 bytes.
  static_assert(sizeof(void*) == 8, "behaviour tests run on x64");
  ASSERT_EQ(28u, sizeof(GenuineCheckDetail));
  int32_t count;
  std::memcpy(&count, ok.detail.data(), 4);
  EXPECT_EQ(2, count);
  BYTE* entries;
  // memcpy is used because offset 4 is not aligned for a pointer.
  std::memcpy(&entries, ok.detail.data() + 4, sizeof(entries));
  // The pointer targets the entries inside the caller's own buffer, not memory kept by the export.
  EXPECT_EQ(ok.detail.data() + 12, entries);
  const BYTE expected[16] = {1, 1, 0, 0, 0, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 0};
  // The int32 at offset 4 of each entry is 0 here. The notice test reads the second entry's int32
  // at offset 24.
  EXPECT_EQ(0, std::memcmp(expected, ok.detail.data() + 12, 16));
  // Byte 28 is the first byte past sizeof(GenuineCheckDetail).
  EXPECT_EQ(0xEE, ok.detail[28]) << "nothing written past the detail";
}

TEST_F(GenuineCheck, BadArgumentsAndPrintersGiveTheirCodes) {
  stmtest::ScopedScenario scenario(LocalSection(CartridgeStatusHex(2, 3, 0x0000)) +
                                   "[Sample Inkjet Mismatch]\nDeviceID=MFG:SAMPLE;MDL:SX-200;\n"
                                   "Channels=0x10000005:0x0007\nStatus=" + CartridgeStatusHex(2, 3, 0x0000) + "\n");
  GenuineCheckResult result{};
  BYTE detail[64] = {};
  DWORD size = sizeof(detail);
  // The argument codes are -50 for a null or empty name (either export) and -51 for a null size.
  // -62 for a null result or detail also reports the required size.
  EXPECT_EQ(-50, api.PrCheckGenuineCartridgeW(nullptr, &result, detail, &size));
  EXPECT_EQ(-50, api.PrCheckGenuineCartridgeW(L"", &result, detail, &size));
  EXPECT_EQ(-50, api.PrCheckGenuineCartridgeA(nullptr, &result, detail, &size));
  EXPECT_EQ(-51, api.PrCheckGenuineCartridgeW(kLocal, &result, detail, nullptr));
  size = sizeof(detail);
  EXPECT_EQ(-62, api.PrCheckGenuineCartridgeW(kLocal, nullptr, detail, &size));
  EXPECT_EQ(sizeof(GenuineCheckDetail), size);
  // size is reset because the -62 answer above rewrote it to 28.
  size = sizeof(detail);
  EXPECT_EQ(-62, api.PrCheckGenuineCartridgeW(kLocal, &result, nullptr, &size));
  size = sizeof(detail);
  EXPECT_EQ(-1, api.PrCheckGenuineCartridgeW(L"No Such Printer", &result, detail, &size))
      << "no driver access module for a printer the spooler does not know";
  EXPECT_EQ(-1, api.PrCheckGenuineCartridgeW(L"Sample Inkjet Mismatch", &result, detail, &size))
      << "the printer answers as another model";
}

TEST_F(GenuineCheck, DriverWithoutModelIdGivesMinus54) {
  // The driver registers an InstallPath but no ModelID value, which gives -54.
  stmtest::ScopedTestDriver driver("Genuine NoModel", "REGENTER = DRV, InstallPath, DRIVERDIR\r\n", L"LPT1:",
                                   "VEAUDF0164=drvaux.dll\r\n");
  ASSERT_TRUE(driver.Ok());
  GenuineCheckResult result{};
  BYTE detail[64] = {};
  DWORD size = sizeof(detail);
  EXPECT_EQ(-54, api.PrCheckGenuineCartridgeW(driver.Printer().c_str(), &result, detail, &size));
}

TEST_F(GenuineCheck, StatusThatCannotBeUsedGivesMinus63AndMinus64) {
  GenuineCheckResult result{};
  BYTE detail[64] = {};
  DWORD size = sizeof(detail);
  {
    // Four cartridges give -63, as does a 10-byte reply holding only the header. RC 0x8 with logo
    // 1 gives -64, and a failed chip read gives -65.
    stmtest::ScopedScenario scenario(LocalSection(CartridgeStatusHex(4, 3, 0)));
    EXPECT_EQ(-63, api.PrCheckGenuineCartridgeW(kLocal, &result, detail, &size));
  }
  {
    stmtest::ScopedScenario scenario(LocalSection("\"@BDC ST2\" 0D 0A"));
    EXPECT_EQ(-63, api.PrCheckGenuineCartridgeW(kLocal, &result, detail, &size)) << "a reply of 10 bytes";
  }
  {
    stmtest::ScopedScenario scenario(LocalSection(CartridgeStatusHex(2, 0x8, 1)));
    EXPECT_EQ(-64, api.PrCheckGenuineCartridgeA("Sample Inkjet Local", &result, detail, &size));
  }
  {
    stmtest::ScopedScenario scenario(LocalSection(CartridgeStatusHex(2, 3, -1), "Fault.QvReceive = -17\n"));
    EXPECT_EQ(-65, api.PrCheckGenuineCartridgeW(kLocal, &result, detail, &size));
  }
}

// Whose window it is: the wait window shows while the printer is asked;
// the notice asks the user, whose answer the export hands back.
TEST_F(GenuineCheck, WaitWindowShowsWhileAskingAndTheNoticeAnswerIsReturned) {
  namespace gui = stmtest::gui;
  ASSERT_TRUE(gui::EnterTestDesktop());
  const std::string status = CartridgeStatusHex(2, 3, 0x0002);
  // The hang keeps the second status read blocked, so the wait window stays up until the user
  // thread rewrites the scenario without the fault.
  stmtest::ScopedScenario scenario(LocalSection(status, "Fault.QvGetStatus.2nd = hang\n"));
  stmtest::ScopedCallLog calls;
  // IDCANCEL runs first, so the screenshot is taken once, on the first round.
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    // The hang is restored because the previous round's user thread removed it.
    scenario.Update(LocalSection(status, "Fault.QvGetStatus.2nd = hang\n"));
    bool waitShown = false;
    std::wstring cartridgeLine;
    calls.Clear();
    // This thread plays the user on the test desktop while the main thread is blocked inside
    // CheckW.
    std::thread user([&] {
      gui::EnterTestDesktop();
      // The status read hangs until the scenario lets it go: the wait window is up meanwhile.
      if (stmtest::WaitForLineCount(calls, {"QvGetStatus", "=> hang"}, 1) != 1) return;
      HWND wait = FindWindowW(L"#32770", L"Ink Cartridge Check");
      waitShown = wait != nullptr && IsWindowVisible(wait);
      if (wait != nullptr && answer == IDCANCEL && gui::WaitPainted(wait)) {
        gui::SaveScreenshot(gui::CaptureWindow(wait), L"csic-wait-window");
      }
      // Dropping the fault lets the hung read finish, after which the notice is expected.
      scenario.Update(LocalSection(status));
      HWND notice = nullptr;
      stmtest::WaitUntil([&] {
        notice = FindWindowW(L"#32770", L"Ink Cartridge Notice");
        if (notice != nullptr && IsWindowVisible(notice)) return true;
        notice = nullptr;
        return false;
      });
      // If the notice never appears, cartridgeLine stays empty and the comparison below fails.
      if (notice == nullptr) return;
      wchar_t text[256] = {};
      GetDlgItemTextW(notice, IDC_CSIC_NOTICE_CARTRIDGE1, text, 256);
      cartridgeLine = text;
      // The click is posted, so this thread does not wait for the dialog to handle it. IDOK maps
      // to the notice's own OK control.
      PostMessageW(notice, WM_COMMAND, MAKEWPARAM(answer == IDOK ? IDC_CSIC_NOTICE_OK : IDCANCEL, BN_CLICKED), 0);
    });
    CheckOutcome out = CheckW(api, kLocal, sizeof(GenuineCheckDetail));
    user.join();
    EXPECT_TRUE(waitShown);
    ASSERT_EQ(0, out.code);
    EXPECT_EQ(L"Color: SXI-10CL/SXI-11CL", cartridgeLine);
    EXPECT_EQ(1, out.result.logoError);
    // Logo 0x0002 flags colour, giving logoError 1. userAnswer is 1 for OK and 2 for cancel.
    EXPECT_EQ(answer == IDOK ? 1 : 2, out.result.userAnswer);
    int32_t colourError = 0;
    // Offset 24 is 12 + 8 + 4: the int32 of the second, colour, entry.
    std::memcpy(&colourError, out.detail.data() + 24, 4);
    EXPECT_EQ(1, colourError);
  }
}

}  // namespace
