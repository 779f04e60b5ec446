// The notification items of the monitoring preferences: which notifications
// a printer's resource library offers, and their names in the monitoring
// key's Notify sub-key.
//
//   int count = ParseNotifyCount(LoadResourceString(resources, IDS_NTFY_COUNT));
//   for (int k = 0; k < count; ++k) { int number = NotifyItemNumber(k); ... NotifyValueName(number) ... }
//
// Platform-neutral: no windows.h.
#pragma once
#include <string>
#include <string_view>

struct CNotifyItem {
  int number = 0;          // the notification's number; 0 beyond the table
  int state = 0;           // 1 on, 0 off
  std::wstring valueName;  // the number as three decimal digits
  std::wstring text;       // string IDS_NTFY_FIRST + k of the resource library
};

// Item k's number: 12, 11, 9, 501 for k = 0 to 3, else 0.
int NotifyItemNumber(int k);

// "%03d" of the number.
std::wstring NotifyValueName(int number);

// More items than this would take their texts from strings that are not
// notification texts (IDS_NTFY_FIRST + 99 is the message caption).
inline constexpr int kMaxNotifyItems = 99;

// The item count of string IDS_NTFY_COUNT: a decimal number, blanks around
// it allowed. Anything else (empty, a sign, other characters) counts as 0;
// more than kMaxNotifyItems counts as kMaxNotifyItems.
int ParseNotifyCount(std::wstring_view text);
