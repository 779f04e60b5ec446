/*
 * Turns one value of the CSIC section into a CsicEntry. The hex pairs are decoded into characters,
 * the text is split at its first two commas, and ChipCode checks each code.
 */
#include "core/consumables/csicentry.h"

#include "foundation/hexdigit.h"

namespace {

// A decimal number from 0 to 65535 with nothing else around it; -1 otherwise.
int32_t ChipCode(std::wstring_view text) {
  // Five digits at most keep the value within int32 while it is built. For example, "070" gives
  // 70, while "65536" passes the loop but fails the final range check.
  if (text.empty() || text.size() > 5) return -1;
  int32_t value = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return -1;
    value = value * 10 + (c - L'0');
  }
  return value <= 0xFFFF ? value : -1;
}

}  // namespace

CsicEntry DecodeCsicEntry(std::wstring_view value) {
  std::wstring text;
  // The condition i + 1 < size drops an odd last digit. For example, "31322C" decodes to "12,".
  for (size_t i = 0; i + 1 < value.size(); i += 2) {
    const int high = HexDigitValue(value[i]);
    const int low = HexDigitValue(value[i + 1]);
    if (high < 0 || low < 0) break;
    text.push_back(static_cast<wchar_t>(high * 16 + low));
  }
  CsicEntry entry;
  const size_t first = text.find(L',');
  const size_t second = first == std::wstring::npos ? first : text.find(L',', first + 1);
  // With fewer than two commas, both codes stay -1 and the name stays empty, so the entry matches
  // no chip.
  if (second == std::wstring::npos) return entry;
  entry.ic1 = ChipCode(std::wstring_view(text).substr(0, first));
  entry.ic2 = ChipCode(std::wstring_view(text).substr(first + 1, second - first - 1));
  // The name keeps everything after the second comma, including any further commas.
  entry.name = text.substr(second + 1);
  return entry;
}
