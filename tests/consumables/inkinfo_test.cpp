// CPrnInkInfo against a real spooler driver: type codes from the installed
// data file's InkInfo section, names from the sample resource library.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/consumables/prninkinfo.h"
#include "tests/consumables/inkdriver_fixture.h"

namespace {

using inktest::InkDriver;
using inktest::kInkPrinter;

// A minimal data file: the driver-information section, then an InkInfo section made of `lines`,
// each of which must end in \r\n.
std::string DataFileWithInkInfo(const std::string& lines) {
  return "[User Mode Printer Driver Information]\r\nSADatI=none.dat\r\n[InkInfo]\r\n" + lines;
}

class InkInfoTest : public ::testing::Test {
 protected:
  // InkDriver() is one installation shared by the whole program, and tests rewrite its data file,
  // so each test first puts the sample file back.
  void SetUp() override {
    ASSERT_TRUE(InkDriver().Ok());
    ASSERT_NE(nullptr, inktest::SampleStrings());
    InkDriver().WriteDataFile(InkDriver().SampleDataFile());
  }
};

// The buffer is seeded so that a call that returns true without writing would show up. A false
// return becomes "<fail>", so one EXPECT_EQ covers both success and failure.
std::wstring Raw(int index) {
  wchar_t text[kInkInfoChars] = L"unchanged";
  if (!CPrnInkInfo::GetVifInkInfo(kInkPrinter, index, text, kInkInfoChars)) return L"<fail>";
  return text;
}

// The same read through GetVifInkInfoVertical, which puts each slash-separated code on its own
// line.
std::wstring Vertical(int index) {
  wchar_t text[kInkInfoChars] = L"unchanged";
  if (!CPrnInkInfo::GetVifInkInfoVertical(kInkPrinter, index, text, kInkInfoChars)) return L"<fail>";
  return text;
}

// The index is a position in a fixed table of InkInfo keys: 0 is BK, 1 CL, 13 LLK, 15 OR (the
// last); -1 and 16 fall outside it.
TEST_F(InkInfoTest, SampleDataFileGivesCodesOfEveryKeyItHas) {
  struct Case {
    int index;
    const wchar_t* raw;
    const wchar_t* vertical;
  } cases[] = {
      {0, L"SXI-10BK/SXI-11BK", L"SXI-10BK\r\nSXI-11BK"},
      {1, L"SXI-10CL/SXI-11CL", L"SXI-10CL\r\nSXI-11CL"},
      {2, L"SXI-10C", L"SXI-10C"},
      {4, L"SXI-10Y", L"SXI-10Y"},
      {5, L"<fail>", L"<fail>"},   // LC: not in the sample
      {15, L"<fail>", L"<fail>"},  // OR: last key, not in the sample
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.raw, Raw(c.index)) << c.index;
    EXPECT_EQ(c.vertical, Vertical(c.index)) << c.index;
  }
}

TEST_F(InkInfoTest, NameIsFollowedDirectlyByTheUnchangedCodes) {
  InkDriver().WriteDataFile(DataFileWithInkInfo("LLK=AA-1/BB-2/CC-3\r\n"));
  CPrnInkInfo info(kInkPrinter, inktest::SampleStrings());
  // 4150 is the string id of the name prefix and is independent of the index: here the black name
  // is joined to the LLK codes, with the slashes kept as they are.
  const wchar_t* text = info.GetCardridgeTypeNum(kInkPrinter, 4150, 13);
  ASSERT_NE(nullptr, text);
  EXPECT_STREQ(L"Black ink cartridge: AA-1/BB-2/CC-3", text);
  EXPECT_EQ(L"AA-1\r\nBB-2\r\nCC-3", Vertical(13));
}

TEST_F(InkInfoTest, MissingOrUnreadableEntriesFailAndKeepTheLastResult) {
  CPrnInkInfo info(kInkPrinter, inktest::SampleStrings());
  const wchar_t* first = info.GetCardridgeTypeNum(kInkPrinter, 4150, 0);
  ASSERT_NE(nullptr, first);
  // The returned pointer refers to text held by info, so it is copied before later calls.
  const std::wstring kept = first;

  // Cases in order: BK has an empty value, CL has no '=', a line without '=', and an entry with an
  // empty key. CY (index 2) is absent.
  InkDriver().WriteDataFile(DataFileWithInkInfo("BK=\r\nCL\r\nbroken line without equals\r\n=X\r\n"));
  struct Case {
    const wchar_t* printer;
    int nameId;
    int index;
  } cases[] = {
      {kInkPrinter, 4150, 0},          // empty value
      {kInkPrinter, 4150, 1},          // line without a value
      {kInkPrinter, 4150, 2},          // key missing
      {kInkPrinter, 4150, -1},         // outside the key table
      {kInkPrinter, 4150, 16},
      {L"No Such Printer", 4150, 0},   // printer cannot be opened
      {nullptr, 4150, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nullptr, info.GetCardridgeTypeNum(c.printer, c.nameId, c.index)) << c.index;
    wchar_t text[kInkInfoChars];
    // Each case fails the same way in all three calls.
    EXPECT_FALSE(CPrnInkInfo::GetVifInkInfo(c.printer, c.index, text, kInkInfoChars)) << c.index;
    EXPECT_FALSE(CPrnInkInfo::GetVifInkInfoVertical(c.printer, c.index, text, kInkInfoChars)) << c.index;
  }
  EXPECT_FALSE(CPrnInkInfo::GetVifInkInfo(kInkPrinter, 0, nullptr, kInkInfoChars));
  // None of the failures above replaced the text of the first successful call.
  ASSERT_NE(nullptr, info.LastTypeNum());
  EXPECT_EQ(kept, info.LastTypeNum());

  // A missing name string fails too, with the codes present.
  InkDriver().WriteDataFile(InkDriver().SampleDataFile());
  // A new object whose module has no string 4150 fails even though the codes are present, and it
  // has no earlier result to keep.
  CPrnInkInfo bare(kInkPrinter, inktest::NoStrings());
  EXPECT_EQ(nullptr, bare.GetCardridgeTypeNum(kInkPrinter, 4150, 0));
  EXPECT_EQ(nullptr, bare.LastTypeNum());
}

TEST_F(InkInfoTest, LongValuesAreCutByTheReadAndLongLinesFail) {
  const std::string longCodes(140, 'X');
  std::string slashes;  // 64 codes of one letter: 127 characters, 190 once split
  for (int i = 0; i < 64; ++i) slashes += i ? "/A" : "A";
  std::string fits;     // 3 codes: grows from 80 to 82 characters
  fits = std::string(26, 'B') + "/" + std::string(26, 'C') + "/" + std::string(26, 'D');
  InkDriver().WriteDataFile(DataFileWithInkInfo("BK=" + longCodes + "\r\nCL=" + slashes + "\r\nCY=" + fits + "\r\n"));

  // The raw read cuts the 140-character value to 126 instead of failing, and cuts the
  // 127-character CL value to 126 as well.
  EXPECT_EQ(std::wstring(126, L'X'), Raw(0));
  EXPECT_EQ(126u, Raw(1).size());
  // The vertical form fails when the split text would not fit, yet succeeds for CY, whose split
  // text grows to 82.
  EXPECT_EQ(L"<fail>", Vertical(1));
  EXPECT_EQ(82u, Vertical(2).size());

  // The caller's buffer bounds every copy.
  wchar_t small[10];
  // A 10-character buffer is smaller than the 80-character CY value, so both reads fail rather
  // than cut the text.
  EXPECT_FALSE(CPrnInkInfo::GetVifInkInfo(kInkPrinter, 2, small, 10));
  EXPECT_FALSE(CPrnInkInfo::GetVifInkInfoVertical(kInkPrinter, 2, small, 10));

  // Longest name and longest codes still fit the joined text.
  CPrnInkInfo info(kInkPrinter, inktest::SampleStrings());
  // With string 4151, the 21-character prefix plus 126 codes gives 147 characters, all kept in the
  // object's joined text.
  const wchar_t* joined = info.GetCardridgeTypeNum(kInkPrinter, 4151, 0);
  ASSERT_NE(nullptr, joined);
  EXPECT_EQ(std::wstring(L"Color ink cartridge: ") + std::wstring(126, L'X'), joined);
}

TEST_F(InkInfoTest, SlotLookupsNameTheCartridgeOfEachSlot) {
  CPrnInkInfo info(kInkPrinter, inktest::SampleStrings());
  std::wstring text;
  // Slot 0 gives the black name and the codes of BK, slot 1 the colour name and the CL codes; slot
  // 2 has no row.
  ASSERT_TRUE(GetNoticeCartridgeName(info, 0, text));
  EXPECT_EQ(L"Black: SXI-10BK/SXI-11BK", text);
  ASSERT_TRUE(GetNoticeCartridgeName(info, 1, text));
  EXPECT_EQ(L"Color: SXI-10CL/SXI-11CL", text);
  EXPECT_FALSE(GetNoticeCartridgeName(info, 2, text));

  std::wstring name, types;
  // The arguments are kind, then slot; the types come back in the vertical form, one code per
  // line.
  ASSERT_TRUE(GetSlotCartridgeNameAndTypes(info, 1, 0, name, types));
  EXPECT_EQ(L"Black", name);
  EXPECT_EQ(L"SXI-10BK\r\nSXI-11BK", types);
  ASSERT_TRUE(GetSlotCartridgeNameAndTypes(info, 3, 1, name, types));
  EXPECT_EQ(L"Color", name);
  EXPECT_EQ(L"SXI-10CL\r\nSXI-11CL", types);
  // Kind and slot must both match a row.
  EXPECT_FALSE(GetSlotCartridgeNameAndTypes(info, 3, 0, name, types));
  // Slot 1 belongs to kind 3, so kind 1 in slot 1 fails, and a negative slot fails as well.
  EXPECT_FALSE(GetSlotCartridgeTypes(info, 1, 1, types));
  EXPECT_FALSE(GetSlotCartridgeTypes(info, 0, -1, types));

  // Missing texts leave the row found and the text empty.
  CPrnInkInfo bare(kInkPrinter, inktest::NoStrings());
  // Without name strings the row is still found: the name is empty and the types are still read
  // from the data file.
  ASSERT_TRUE(GetSlotCartridgeNameAndTypes(bare, 1, 0, name, types));
  EXPECT_EQ(L"", name);
  EXPECT_EQ(L"SXI-10BK\r\nSXI-11BK", types);
  ASSERT_TRUE(GetNoticeCartridgeName(bare, 0, text));
  EXPECT_EQ(L"", text);
  // The data file is read on each call, so the earlier object now finds the colour row with no
  // codes and still reports success.
  InkDriver().WriteDataFile(DataFileWithInkInfo(""));
  ASSERT_TRUE(GetSlotCartridgeTypes(info, 3, 1, types));
  EXPECT_EQ(L"", types);
}

}  // namespace
