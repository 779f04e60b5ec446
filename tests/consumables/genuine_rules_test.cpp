// The rules of the genuine-cartridge check and its notices that need no
// printer: the logo flag rule, the nation table, the stored dates and the
// repeat rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/consumables/csicwrdlg.h"
#include "core/consumables/nationnotice.h"

namespace {

// Mask bit 1 names black and bit 2 names colour. A named cartridge is in error when its logo bit
// is set (0x0001 or 0x0100 for black, 0x0002 or 0x0200 for colour). For example, logo 0x0003 with
// mask 2 marks only colour, and other bits such as 0x0004 mark nothing.
TEST(GenuineRules, LogoFlagRuleJudgesOnlyWhatTheRcMaskNames) {
  struct Case {
    int32_t logo, mask;
    int32_t black, colour;
  } cases[] = {
      {0x0000, 3, 0, 0},  {0x0001, 3, 1, 0},  {0x0002, 3, 0, 1},  {0x0100, 3, 1, 0},
      {0x0200, 3, 0, 1},  {0x0003, 2, 0, 1},  {0x0003, 1, 1, 0},  {0x0003, 0, 0, 0},
      {0x0300, 7, 1, 1},  {0x0004, 3, 0, 0},  {-1, 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "logo 0x" << std::hex << c.logo << " mask " << c.mask);
    // Both slots start at 7, so every expected 0 or 1 proves the slot was written.
    int32_t errors[2] = {7, 7};
    CsicWrDlg::CheckLOGOflagErr(c.logo, c.mask, errors);
    EXPECT_EQ(c.black, errors[0]);
    EXPECT_EQ(c.colour, errors[1]);
  }
}

// Nations that are unknown, zero or negative give variant 0, rule 0 and help 0.
TEST(GenuineRules, NationsChooseVariantRuleAndHelp) {
  struct Case {
    int32_t nation, variant, rule, help;
  } cases[] = {
      {11, 2, 1, 0},   {244, 1, 0, 0},   {110, 0, 3, 1},   {134, 1, 2, 1},  {154, 3, 3, 1},
      {151, 1, 3, 1},  {7299303, 2, 3, 1}, {19618, 0, 3, 1}, {209, 0, 3, 1},
      {999, 0, 0, 0},  {0, 0, 0, 0},     {-1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nation);
    const NationNoticeRow& row = FindNationNotice(c.nation);
    EXPECT_EQ(c.variant, row.variant);
    EXPECT_EQ(c.rule, row.repeatRule);
    EXPECT_EQ(c.help, row.helpFlag);
  }
  EXPECT_EQ(0, NationNoticeTable[170].nation) << "170 nations and the end row";
}

TEST(GenuineRules, StoredDatesReadOnlyInTheirShape) {
  // Month and day are written as four digits, while the year is written as is.
  EXPECT_EQ(L"2026,0012,0014", FormatCsicDate(CsicDate{2026, 12, 14}));
  const std::optional<CsicDate> stored = ParseCsicDate(L"2026,0012,0014");
  ASSERT_TRUE(stored);
  EXPECT_EQ(2026, stored->year);
  EXPECT_EQ(12, stored->month);
  EXPECT_EQ(14, stored->day);
  // Spaces and unpadded numbers are accepted.
  EXPECT_TRUE(ParseCsicDate(L"2025, 3, 10"));
  // Rejected: a missing or extra field, a month outside 1..12, a day outside 1..31, a sign, a
  // non-digit, a five-digit year, and a year too large.
  for (const wchar_t* bad : {L"", L"2026", L"2026,12", L"2026,13,01", L"2026,0,01", L"2026,12,32", L"2026,12,0",
                             L"2026,12,14,1", L"2026,-1,14", L"2026,1x,14", L"20260,12,14", L"99999999999,1,1"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseCsicDate(bad));
  }
}

// Rule 1 shows once seven days have passed, counting across month and year ends; 27 Feb to 3 Mar
// 2026 is four days, so it does not show. Rule 2 shows unless the notice was already shown today,
// and rule 3 always shows. With no last date, rules 1 and 2 show. Other rules show when RC is 0 or
// names black, but not when RC is -1 or names neither cartridge.
TEST(GenuineRules, RepeatRulesByLastDate) {
  const std::optional<CsicDate> none;
  struct Case {
    const char* name;
    int32_t rule, rc;
    std::optional<CsicDate> last;
    CsicDate today;
    bool show;
  } cases[] = {
      {"weekly, never shown", 1, -1, none, {2026, 3, 8}, true},
      {"weekly, the 1st and today the 8th", 1, -1, CsicDate{2026, 3, 1}, {2026, 3, 8}, true},
      {"weekly, the 1st and today the 7th", 1, -1, CsicDate{2026, 3, 1}, {2026, 3, 7}, false},
      {"weekly, across a month end within a week", 1, -1, CsicDate{2026, 2, 27}, {2026, 3, 3}, false},
      {"weekly, across a year end within a week", 1, -1, CsicDate{2025, 12, 30}, {2026, 1, 2}, false},
      {"weekly, 10 March of the year before", 1, -1, CsicDate{2025, 3, 10}, {2026, 3, 12}, true},
      {"daily, shown today", 2, -1, CsicDate{2026, 3, 12}, {2026, 3, 12}, false},
      {"daily, shown yesterday", 2, -1, CsicDate{2026, 3, 11}, {2026, 3, 12}, true},
      {"daily, never shown", 2, -1, none, {2026, 3, 12}, true},
      {"always", 3, -1, CsicDate{2026, 3, 12}, {2026, 3, 12}, true},
      {"other rule, RC missing", 0, -1, none, {2026, 3, 12}, false},
      {"other rule, RC names neither cartridge", 0, 0x4, none, {2026, 3, 12}, false},
      {"other rule, RC 0", 0, 0, none, {2026, 3, 12}, true},
      {"other rule, RC names black", -1, 0x1, none, {2026, 3, 12}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.show, ShouldRepeatNotice(c.rule, c.rc, c.last, c.today));
  }
}

}  // namespace
