// Which cartridge notice a user gets and how often: the notice variant,
// repeat rule and help flag of the user's nation, and the dates the repeat
// rules compare.
//
//   const NationNoticeRow& row = FindNationNotice(GetUserNation());
//   if (ShouldRepeatNotice(row.repeatRule, rcFlags, ReadLastCheck(monitorKey), TodayForNotice())) ...
//
// The table, the date texts and the rules are platform-neutral; the
// registry readers sit in nationnotice_win.cpp.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct NationNoticeRow {
  int32_t nation;      // the system's geographical location number; 0 in the end row
  int32_t variant;     // 0 the default notice, 1, 2, 3
  int32_t repeatRule;  // 0 to 3, see ShouldRepeatNotice
  int32_t helpFlag;    // 1: the notice offers the driver's help file
};

// 170 nations and the end row (variant 0, rule 0, no help).
extern const NationNoticeRow NationNoticeTable[171];
// The nation's row, or the end row for a nation the table does not list.
const NationNoticeRow& FindNationNotice(int32_t nation);

struct CsicDate {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
};
// A decimal number of up to nine digits with optional blanks around it, as
// the notices' texts and settings hold numbers; nothing for any other text.
std::optional<int> ParseDecimalText(std::wstring_view text);

// Three decimal numbers separated by ",", as "CsicLastCheck" and the test
// date hold them (blanks around the numbers allowed). Nothing when the text
// has another shape or a month outside 1-12, a day outside 1-31 or a year
// outside 0-9999: such a date counts as absent.
std::optional<CsicDate> ParseCsicDate(std::wstring_view text);
// "%04d,%04d,%04d".
std::wstring FormatCsicDate(const CsicDate& date);

// Whether the notice is shown again: rule 1 about once a week, rule 2 once
// a day, rule 3 always; any other rule shows it unless the RC flags are
// missing (-1) or name neither cartridge.
bool ShouldRepeatNotice(int32_t rule, int32_t rcFlags, const std::optional<CsicDate>& lastCheck,
                        const CsicDate& today);

// Registry (nationnotice_win.cpp).
// "Debug_Nation" of the debug key when set, else the user's "Nation"; -1
// when neither holds a decimal number.
int32_t GetUserNation();
// Today: the machine's "DebugSysTimeStr" when it holds a date, else the
// system date (UTC).
CsicDate TodayForNotice();
// "CsicLastCheck" of the monitoring key (below HKEY_CURRENT_USER); nothing
// when absent or malformed.
std::optional<CsicDate> ReadLastCheck(const std::wstring& monitorKey);
bool WriteLastCheck(const std::wstring& monitorKey, const CsicDate& date);
