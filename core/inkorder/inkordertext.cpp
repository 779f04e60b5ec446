// Ink ordering texts (inkordertext.h).
#include "core/inkorder/inkordertext.h"

#include <algorithm>
#include <cwchar>

#include "foundation/hexdigit.h"

namespace {

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// The buffer easily holds the two-character forms used here. For example, 12 with "%02X" gives
// "0C".
std::wstring Printed(const wchar_t* format, unsigned value) {
  wchar_t text[16] = {};
  std::swprintf(text, 16, format, value);
  return text;
}

}  // namespace

// A linear scan with an exact, case-sensitive match.
std::optional<InkOrderType> OrderTypeFromText(std::wstring_view text) {
  for (const OrderTypeCode& code : OrderTypeCodes) {
    if (text == code.text) return code.type;
  }
  return std::nullopt;
}

std::wstring OrderTypeText(int32_t type) {
  for (const OrderTypeCode& code : OrderTypeCodes) {
    if (static_cast<int32_t>(code.type) == type) return code.text;
  }
  return std::wstring();
}

int BorderIndexOfOrderType(int32_t type) {
  if (type < static_cast<int32_t>(InkOrderType::kAuto20) || type > static_cast<int32_t>(InkOrderType::kAuto00))
    return -1;
  return type - static_cast<int32_t>(InkOrderType::kAuto20);
}

bool ParseBorderLines(std::wstring_view text, BorderLines& out) {
  // Values are collected in a local array so that `out` changes only when all four numbers parse.
  // For example, " 20, 10 ,5,0" gives {20,10,5,0}.
  BorderLines lines = {};
  size_t pos = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    int value = 0;
    size_t digits = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
      value = value * 10 + (text[pos] - L'0');
      ++pos;
      // Leading zeros count as digits here, so "0100" is rejected even though its value is 100.
      if (++digits > 3) return false;  // a number above 100 in any case
    }
    if (digits == 0 || value > kMaxBorderLine) return false;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    lines[i] = value;
    if (i + 1 < lines.size()) {
      // Each of the first three numbers must be followed by a comma. "20,10,5" fails when the
      // fourth number is looked for.
      if (pos >= text.size() || text[pos] != L',') return false;
      ++pos;
    }
  }
  // Anything left after the fourth number, even a trailing comma, rejects the whole text.
  if (pos != text.size()) return false;
  out = lines;
  return true;
}

CartridgeValues ParseInkRemainText(std::wstring_view text) {
  CartridgeValues out;
  // Counts whole pairs only: "0C5A" gives 2 cartridges and "0C5" gives 1.
  out.count = std::min(text.size() / 2, kOrderCartridges);
  for (size_t i = 0; i < out.count; ++i) {
    const std::wstring_view pair = text.substr(i * 2, 2);
    int level = 0;
    if (pair == L"NA") {
      level = kOrderLevelNotAvailable;
    } else if (pair == L"RE" || pair == L"WE") {
      level = kOrderLevelReplace;
    } else if (pair == L"CI") {
      level = kOrderLevelCheck;
    } else {
      const int high = HexDigitValue(pair[0]);
      const int low = HexDigitValue(pair[1]);
      // "0C" reads 12 and "5Z" reads 5, because the bad low digit is dropped. "Z5" reads 0.
      level = high < 0 ? 0 : (low < 0 ? high : high * 16 + low);
    }
    out.value[i] = level;
  }
  return out;
}

CartridgeValues ParseTwoDigitCodes(std::wstring_view text) {
  CartridgeValues out;
  // Stops at the first pair that is not two digits: "0712" gives 7 and 12, while "07X2" gives only
  // 7.
  for (size_t i = 0; i < kOrderCartridges && i * 2 + 1 < text.size(); ++i) {
    const wchar_t a = text[i * 2], b = text[i * 2 + 1];
    if (!IsDigit(a) || !IsDigit(b)) break;
    out.value[i] = (a - L'0') * 10 + (b - L'0');
    out.count = i + 1;
  }
  return out;
}

bool IsBlackGroupNotifyCode(int code) { return code == 1 || code == 8 || code == 12; }

std::wstring OrderLevelsParam(const uint8_t* levels, size_t count) {
  std::wstring text;
  for (size_t i = 0; levels != nullptr && i < std::min(count, kOrderCartridges); ++i)
    text += Printed(L"%02X", levels[i]);
  return text;
}

std::wstring OrderNumbersParam(const uint16_t* inkCodes, size_t count) {
  std::wstring text;
  for (size_t i = 0; inkCodes != nullptr && i < std::min(count, kOrderCartridges); ++i)
    text += Printed(L"%02u", inkCodes[i] == 1 || inkCodes[i] == 3 ? 1u : 0u);
  return text;
}

std::wstring OrderCodesParam(const uint16_t* inkCodes, size_t count) {
  std::wstring text;
  for (size_t i = 0; inkCodes != nullptr && i < std::min(count, kOrderCartridges); ++i)
    text += Printed(L"%02u", inkCodes[i]);
  return text;
}

std::wstring MainMessageCartridgeList(const std::vector<MessageCartridge>& cartridges, int borderLine) {
  std::wstring list = L"\r\n";
  for (size_t i = 0; i < cartridges.size() && i < kOrderCartridges; ++i) {
    const MessageCartridge& cartridge = cartridges[i];
    if (cartridge.level >= borderLine && cartridge.level != 0) continue;
    list += cartridge.name;
    if (cartridge.showTypes && !cartridge.types.empty()) list += L" " + cartridge.types;
    list += L"\r\n";
  }
  return list;
}

std::optional<std::vector<std::wstring>> MainMessageArguments(int32_t orderType, int shutOffMode, int layout,
                                                              const MainMessageTexts& texts) {
  // Layout and mode are checked before the order type, so a bad combination gives nothing even for
  // a valid type.
  if ((layout != 1 && layout != 3) || (shutOffMode != 0 && shutOffMode != 1)) return std::nullopt;
  const bool first = layout == 1;
  const std::wstring& b1 = texts.buyNow;
  const std::wstring& n = texts.list;
  const std::wstring& p = texts.printer;
  const std::wstring& b2 = texts.remind;
  using Args = std::vector<std::wstring>;
  // Layout 1 adds the printer name in mode 0. For example, kAuto10 with mode 0 and layout 1 gives
  // {list, buy-now, printer, remind}.
  switch (orderType) {
    case static_cast<int32_t>(InkOrderType::kMenu):
      if (shutOffMode == 1) return Args{b1, n};
      return first ? Args{b1, p} : Args{b1};
    case static_cast<int32_t>(InkOrderType::kAuto20):
    case static_cast<int32_t>(InkOrderType::kAuto10):
    case static_cast<int32_t>(InkOrderType::kAuto05):
      if (shutOffMode == 1) return first ? Args{b1, n, b2} : Args{n, b1, b2};
      return first ? Args{n, b1, p, b2} : Args{n, b1, b2};
    case static_cast<int32_t>(InkOrderType::kAuto00):
      if (shutOffMode == 1) return first ? Args{b1, n} : Args{n, b1};
      return first ? Args{n, b1, p} : Args{n, b1};
  }
  return std::nullopt;
}
