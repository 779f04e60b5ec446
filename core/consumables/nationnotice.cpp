/*
 * Maps a nation code to a row of notice settings and provides the helpers around that mapping.
 * These are a strict decimal parser, a lookup with a catch-all end row, and parsing and formatting
 * of the remembered check date as three comma-separated numbers. ShouldRepeatNotice uses the rule,
 * the RC flags and the last check date to decide whether the notice is shown again today.
 */
#include "core/consumables/nationnotice.h"

#include <cstdio>
#include <cwchar>

// FindNationNotice returns the first match, so only the first of any duplicate nation counts. The
// zero row must stay last, because lookup never compares it and returns it for every nation not
// listed.
const NationNoticeRow NationNoticeTable[171] = {
    // variant 1, repeat rule 0, help 0
    {39, 1, 0, 0}, {244, 1, 0, 0}, {12, 1, 0, 0}, {183, 1, 0, 0},
    // variant 2, repeat rule 1, help 0
    {11, 2, 1, 0}, {246, 2, 1, 0}, {66, 2, 1, 0}, {72, 2, 1, 0}, {99, 2, 1, 0}, {54, 2, 1, 0}, {51, 2, 1, 0},
    {124, 2, 1, 0}, {46, 2, 1, 0}, {65, 2, 1, 0}, {225, 2, 1, 0}, {182, 2, 1, 0}, {192, 2, 1, 0},
    {185, 2, 1, 0}, {18, 2, 1, 0}, {32, 2, 1, 0}, {249, 2, 1, 0}, {187, 2, 1, 0}, {26, 2, 1, 0},
    {106, 2, 1, 0}, {166, 2, 1, 0},
    // variant 0, repeat rule 3, help 1
    {110, 0, 3, 1}, {68, 0, 3, 1}, {5, 0, 3, 1}, {3, 0, 3, 1}, {224, 0, 3, 1}, {4, 0, 3, 1}, {6, 0, 3, 1},
    {7, 0, 3, 1}, {9, 0, 3, 1}, {8, 0, 3, 1}, {261, 0, 3, 1}, {117, 0, 3, 1}, {118, 0, 3, 1}, {121, 0, 3, 1},
    {240, 0, 3, 1}, {241, 0, 3, 1}, {67, 0, 3, 1}, {70, 0, 3, 1}, {73, 0, 3, 1}, {71, 0, 3, 1}, {14, 0, 3, 1},
    {164, 0, 3, 1}, {176, 0, 3, 1}, {89, 0, 3, 1}, {57, 0, 3, 1}, {197, 0, 3, 1}, {87, 0, 3, 1}, {49, 0, 3, 1},
    {86, 0, 3, 1}, {100, 0, 3, 1}, {196, 0, 3, 1}, {59, 0, 3, 1}, {98, 0, 3, 1}, {136, 0, 3, 1}, {93, 0, 3, 1},
    {88, 0, 3, 1}, {108, 0, 3, 1}, {129, 0, 3, 1}, {50, 0, 3, 1}, {43, 0, 3, 1}, {205, 0, 3, 1},
    {233, 0, 3, 1}, {263, 0, 3, 1}, {214, 0, 3, 1}, {213, 0, 3, 1}, {62, 0, 3, 1}, {90, 0, 3, 1},
    {264, 0, 3, 1}, {223, 0, 3, 1}, {221, 0, 3, 1}, {220, 0, 3, 1}, {217, 0, 3, 1}, {143, 0, 3, 1},
    {212, 0, 3, 1}, {260, 0, 3, 1}, {208, 0, 3, 1}, {210, 0, 3, 1}, {269, 0, 3, 1}, {343, 0, 3, 1},
    {216, 0, 3, 1}, {239, 0, 3, 1}, {75, 0, 3, 1}, {41, 0, 3, 1}, {234, 0, 3, 1}, {61, 0, 3, 1}, {94, 0, 3, 1},
    {232, 0, 3, 1}, {235, 0, 3, 1}, {175, 0, 3, 1}, {254, 0, 3, 1}, {173, 0, 3, 1}, {334, 0, 3, 1},
    {177, 0, 3, 1}, {17, 0, 3, 1}, {253, 0, 3, 1}, {184, 0, 3, 1}, {109, 0, 3, 1}, {77, 0, 3, 1},
    {306, 0, 3, 1}, {81, 0, 3, 1}, {84, 0, 3, 1}, {35, 0, 3, 1}, {245, 0, 3, 1}, {38, 0, 3, 1}, {28, 0, 3, 1},
    {29, 0, 3, 1}, {21, 0, 3, 1}, {191, 0, 3, 1}, {25, 0, 3, 1}, {19, 0, 3, 1}, {193, 0, 3, 1}, {331, 0, 3, 1},
    {19618, 0, 3, 1}, {149, 0, 3, 1}, {156, 0, 3, 1}, {157, 0, 3, 1}, {163, 0, 3, 1}, {15126, 0, 3, 1},
    {160, 0, 3, 1}, {162, 0, 3, 1}, {168, 0, 3, 1}, {152, 0, 3, 1}, {159, 0, 3, 1}, {125, 0, 3, 1},
    {126, 0, 3, 1}, {140, 0, 3, 1}, {141, 0, 3, 1}, {148, 0, 3, 1}, {145, 0, 3, 1}, {142, 0, 3, 1},
    {200, 0, 3, 1}, {147, 0, 3, 1}, {204, 0, 3, 1}, {146, 0, 3, 1}, {139, 0, 3, 1}, {198, 0, 3, 1},
    {203, 0, 3, 1}, {242, 0, 3, 1}, {69, 0, 3, 1}, {209, 0, 3, 1},
    // variant 1, repeat rule 2, help 1
    {134, 1, 2, 1}, {122, 1, 2, 1},
    // variant 3, repeat rule 3, help 1
    {154, 3, 3, 1}, {45, 3, 3, 1},
    // variant 1, repeat rule 3, help 1
    {151, 1, 3, 1}, {104, 1, 3, 1}, {237, 1, 3, 1},
    // variant 2, repeat rule 3, help 1
    {113, 2, 3, 1}, {111, 2, 3, 1}, {40, 2, 3, 1}, {215, 2, 3, 1}, {42, 2, 3, 1}, {227, 2, 3, 1},
    {178, 2, 3, 1}, {190, 2, 3, 1}, {23, 2, 3, 1}, {201, 2, 3, 1}, {34, 2, 3, 1}, {37, 2, 3, 1},
    {251, 2, 3, 1}, {167, 2, 3, 1}, {27, 2, 3, 1}, {165, 2, 3, 1}, {138, 2, 3, 1}, {7299303, 2, 3, 1},
    // end row: every other nation
    {0, 0, 0, 0},
};

namespace {

// These are the day offsets of the first of each month in a year without a leap day. DayNumber
// gives 1 for month 1 day 1 and 365 for month 12 day 31.
constexpr int kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Requires month 1 to 12, which ParseCsicDate guarantees.
int DayNumber(const CsicDate& date) { return kMonthStart[date.month - 1] + date.day; }

}  // namespace

// Only plain spaces are trimmed. At most nine digits keeps the value below 10^9, so the int cannot
// overflow. Signs, other blanks and empty text fail. For example, " 0042 " gives 42.
std::optional<int> ParseDecimalText(std::wstring_view text) {
  while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == L' ') text.remove_suffix(1);
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    value = value * 10 + (c - L'0');
  }
  return value;
}

// Linear search that stops one row short of the end.
const NationNoticeRow& FindNationNotice(int32_t nation) {
  constexpr size_t kRows = sizeof(NationNoticeTable) / sizeof(NationNoticeTable[0]);
  for (size_t i = 0; i + 1 < kRows; ++i) {
    if (NationNoticeTable[i].nation == nation) return NationNoticeTable[i];
  }
  return NationNoticeTable[kRows - 1];
}

// Needs exactly two commas: the first two passes need a comma, and the third must find none. For
// example, "1,2" fails on its second pass, and "12,3,4" gives year 12, month 3, day 4.
std::optional<CsicDate> ParseCsicDate(std::wstring_view text) {
  std::optional<int> parts[3];
  for (int i = 0; i < 3; ++i) {
    const size_t comma = text.find(L',');
    if ((i < 2) != (comma != std::wstring_view::npos)) return std::nullopt;
    parts[i] = ParseDecimalText(text.substr(0, comma));
    if (!parts[i]) return std::nullopt;
    text = comma == std::wstring_view::npos ? std::wstring_view() : text.substr(comma + 1);
  }
  CsicDate date{*parts[0], *parts[1], *parts[2]};
  // A day up to 31 is accepted in any month, and a year of 0 is accepted.
  if (date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return std::nullopt;
  return date;
}

// Every field is padded to four digits, and each accepted field fits in that width, so the output
// parses back with ParseCsicDate to the same values.
std::wstring FormatCsicDate(const CsicDate& date) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%04d,%04d,%04d", date.year, date.month, date.day);
  return text;
}

// Under rule 1, the notice is shown when there is no remembered date, or when the day of the month
// has grown by seven or more. Otherwise it is suppressed within the same month or within six days.
// For example, month 3 day 28 to month 4 day 2 is 92 - 87 = 5. Month 12 day 30 to the next year's
// month 1 day 2 gives 365 - 362 = 3, also suppressed.
bool ShouldRepeatNotice(int32_t rule, int32_t rcFlags, const std::optional<CsicDate>& lastCheck,
                        const CsicDate& today) {
  switch (rule) {
    case 1: {
      if (!lastCheck) return true;
      const CsicDate& last = *lastCheck;
      if (today.day - last.day >= 7) return true;
      const int dayDifference = DayNumber(today) - DayNumber(last);
      const bool sameMonth = last.year == today.year && last.month == today.month;
      const bool sameYearWithinWeek = last.year == today.year && dayDifference <= 6;
      const bool otherYearWithinWeek =
          last.year != today.year &&
          static_cast<unsigned>((today.year - last.year) * 365 + dayDifference) < 7u;
      return !(sameMonth || sameYearWithinWeek || otherYearWithinWeek);
    }
    // Rule 2 compares year, month and day each on its own. The notice is suppressed only when all
    // three remembered fields are at least today's.
    case 2:
      return !(lastCheck && lastCheck->year >= today.year && lastCheck->month >= today.month &&
               lastCheck->day >= today.day);
    case 3:
      return true;
    // Any other rule, rule 0 included, follows the RC flags. -1, or a nonzero value with neither
    // low bit set, suppresses the notice; 0 shows it. For example, 0x4 suppresses and 0x6 shows.
    default:
      return !(rcFlags == -1 || (rcFlags != 0 && (rcFlags & 3) == 0));
  }
}
