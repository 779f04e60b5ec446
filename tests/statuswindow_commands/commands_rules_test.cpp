// The rules behind the status window's commands that need no window: step
// guide resources of any shape, help context texts, and the job name check
// of the reset command.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/statuswindow/jobcontrol.h"
#include "core/statuswindow/stepguide.h"
#include "core/statuswindow/tiphelp.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lays out each 16-bit word low byte first, as the parser reads it: 11201 (0x2BC1) becomes C1 2B.
Bytes Words(std::initializer_list<uint16_t> words) {
  Bytes out;
  for (uint16_t w : words) {
    out.push_back(static_cast<uint8_t>(w));
    out.push_back(static_cast<uint8_t>(w >> 8));
  }
  return out;
}

// Appends the caption text, with its terminating zero unless terminated is false.
Bytes Join(Bytes a, const std::string& text, bool terminated = true) {
  a.insert(a.end(), text.begin(), text.end());
  if (terminated) a.push_back(0);
  return a;
}

TEST(StepGuideResource, PagesAndCaptionWithinTheBytes) {
  // Layout: a page count of 2, then four words per page (text ID, frame count, first frame,
  // flags), then the caption. The flags 0x2 and 0x1 | 0x4 must equal kNextPage and kLastPage |
  // kBackAllowed.
  const Bytes guide = Join(Words({2, 100, 2, 11201, 0x2, 101, 0, 0, 0x1 | 0x4}), "Replacing");
  const auto parsed = stepguide::Parse(guide.data(), guide.size());
  ASSERT_TRUE(parsed);
  ASSERT_EQ(2u, parsed->pages.size());
  EXPECT_EQ(100, parsed->pages[0].textId);
  EXPECT_EQ(2, parsed->pages[0].frameCount);
  EXPECT_EQ(11201, parsed->pages[0].firstFrame);
  EXPECT_EQ(stepguide::kNextPage, parsed->pages[0].flags);
  EXPECT_EQ(stepguide::kLastPage | stepguide::kBackAllowed, parsed->pages[1].flags);
  EXPECT_EQ("Replacing", parsed->caption);
}

// Parsing is refused when the count is zero or the pages do not fit the bytes; a count of 65535
// with four words following is one example. A caption with no terminator, or none at all, still
// reads the pages but leaves the caption empty.
TEST(StepGuideResource, BadShapesAreRefusedOrShownWithoutTheirCaption) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool read;
    size_t pages;
  } cases[] = {
      {"nothing", {}, false, 0},
      {"one byte", {1}, false, 0},
      {"no pages", Join(Words({0}), "Caption"), false, 0},
      {"page count larger than the resource", Words({3, 100, 0, 0, 2, 101, 0, 0, 1}), false, 0},
      {"page record cut short", Bytes{1, 0, 100, 0, 0}, false, 0},
      {"page count of 65535", Words({0xFFFF, 1, 2, 3, 4}), false, 0},
      {"caption without its terminator", Join(Words({1, 100, 0, 0, 1}), "Caption", false), true, 1},
      {"no caption at all", Words({1, 100, 0, 0, 1}), true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = stepguide::Parse(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(c.read, parsed.has_value());
    if (!parsed) continue;
    EXPECT_EQ(c.pages, parsed->pages.size());
    EXPECT_TRUE(parsed->caption.empty());
  }
}

// Only a lowercase "0x" prefix reads hex, so "0X1F" gives 0, and a bad digit also gives 0.
// "0xFFFFFFFF" wraps to -1, while more than 32 bits gives 0. Decimal skips leading spaces, stops
// at trailing text, and gives 0 past the int32 range.
TEST(HelpContext, HexadecimalAfter0xElseDecimal) {
  struct Case {
    const wchar_t* text;
    int32_t context;
  } cases[] = {
      {L"0x1G", 0},        {L"0x1f", 31},   {L"0x00A0", 160},  {L"0x", 0},
      {L"0xFFFFFFFF", -1}, {L"0x123456789", 0}, {L"1234", 1234}, {L"-7", -7},
      {L"  42 extra", 42}, {L"help", 0},    {L"", 0},          {L"0X1F", 0},
      {L"99999999999", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.context, ParseHelpContext(c.text)) << std::string(c.text, c.text + wcslen(c.text));
  }
}

TEST(JobNameCheck, NameTypeOneComparesTheFirstLBytesOthersTheTexts) {
  // Copies the table text without its terminator, and marks the job valid.
  auto job = [](BYTE type, BYTE length, const char* table) {
    CResetJob j;
    j.nameType = type;
    j.nameLength = length;
    std::memcpy(j.nameTable, table, std::strlen(table));
    j.valid = true;
    return j;
  };
  // The printer's name arrives as a 33-byte buffer, zero after the text.
  auto name = [](const char* text) {
    std::vector<BYTE> out(33, 0);
    std::memcpy(out.data(), text, std::strlen(text));
    return out;
  };
  struct Case {
    const char* what;
    CResetJob job;
    std::vector<BYTE> printer;
    bool matches;
  } cases[] = {
      {"type 1, first L equal", job(1, 6, "REPORT"), name("REPORT.PDF"), true},
      {"type 1, differs within L", job(1, 6, "REPORT"), name("REPORX"), false},
      {"type 1, L 0", job(1, 0, "ANY"), name("OTHER"), true},
      {"type 2, same text", job(2, 0, "REPORT"), name("REPORT"), true},
      {"type 2, longer printer text", job(2, 6, "REPORT"), name("REPORT.PDF"), false},
      {"type 1, L beyond the table", job(1, 33, "REPORT"), name("REPORT"), false},
  };
  // Type 1 compares the first L bytes: L 0 matches anything, and L 33 goes beyond the table and
  // never matches. Type 2 compares whole texts, so a longer printer text fails.
  for (const Case& c : cases) {
    EXPECT_EQ(c.matches, JobNameMatches(c.job, c.printer.data(), c.printer.size())) << c.what;
  }
  // A table filled to its end, no terminator on either side: compared within
  // the arrays.
  CResetJob full = job(2, 0, "");
  // Fills the table to its end with no terminator on either side; the comparison must still stay
  // within the arrays.
  std::memset(full.nameTable, 'A', sizeof full.nameTable);
  std::vector<BYTE> printer(sizeof full.nameTable, 'A');
  EXPECT_TRUE(JobNameMatches(full, printer.data(), printer.size()));
}

}  // namespace
