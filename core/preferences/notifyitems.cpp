/*
 * Maps item positions to notification numbers through a fixed four-entry table and formats a
 * number as its three-digit value name. It also parses the resource library's item count, which is
 * clamped to kMaxNotifyItems.
 */
#include "core/preferences/notifyitems.h"

#include <cwchar>

namespace {
constexpr int kNotifyNumbers[] = {12, 11, 9, 501};

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }
}  // namespace

int NotifyItemNumber(int k) {
  return k >= 0 && k < static_cast<int>(sizeof kNotifyNumbers / sizeof kNotifyNumbers[0]) ? kNotifyNumbers[k] : 0;
}

std::wstring NotifyValueName(int number) {
  wchar_t name[16] = {};
  // A number is zero-padded to three digits, so 9 gives "009" and 501 gives "501".
  swprintf(name, 16, L"%03d", number);
  return name;
}

int ParseNotifyCount(std::wstring_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  // Empty text, or text of blanks only, counts as 0.
  if (begin == end) return 0;
  int count = 0;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return 0;
    count = count * 10 + (text[i] - L'0');
    // Once past 99 the count is held at 100, so the next step computes at most 1009. For example
    // "250" gives 2, 25, 250, held at 100, and is returned as 99.
    if (count > kMaxNotifyItems) count = kMaxNotifyItems + 1;  // no overflow, however long
  }
  return count > kMaxNotifyItems ? kMaxNotifyItems : count;
}
