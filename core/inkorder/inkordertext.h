// The texts of ink ordering that come from outside: the driver's border
// lines, the order mode of the ink ordering program, and the level, notify
// and ink code lists the program passes on (/L, /N, /IC); and the lists
// built for it from a status reply.
//
//   BorderLines borders = kDefaultBorderLines;
//   if (!ParseBorderLines(value, borders)) ... defaults stay, log it
//   CartridgeValues levels = ParseInkRemainText(L"0C5A");   // 12, 90
//
// Platform-neutral and bounded: no Windows headers, nothing read past a
// text's end, at most two cartridges taken from any list.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Order types: the /T text of the ink ordering program and its number in the
// dialog.
enum class InkOrderType : int32_t {
  kMenu = 3,    // started from a menu
  kAuto20 = 4,  // first border line crossed
  kAuto10 = 5,  // second
  kAuto05 = 6,  // third
  kAuto00 = 7,  // fourth
};

struct OrderTypeCode {
  const wchar_t* text;
  InkOrderType type;
};
inline constexpr OrderTypeCode OrderTypeCodes[] = {
    {L"MENU", InkOrderType::kMenu},     {L"AUTO20", InkOrderType::kAuto20}, {L"AUTO10", InkOrderType::kAuto10},
    {L"AUTO05", InkOrderType::kAuto05}, {L"AUTO00", InkOrderType::kAuto00},
};

// The order type of a mode text (exact match); nothing for any other text.
std::optional<InkOrderType> OrderTypeFromText(std::wstring_view text);
// The mode text of a type; empty for a number that is no order type.
std::wstring OrderTypeText(int32_t type);
// The border line (0 to 3) an automatic order type stands for; -1 for the
// menu and any other number.
int BorderIndexOfOrderType(int32_t type);

// Four thresholds in percent, in order.
using BorderLines = std::array<int, 4>;
inline constexpr BorderLines kDefaultBorderLines = {20, 10, 5, 0};
inline constexpr int kMaxBorderLine = 100;

// "BorderLine": exactly four decimal numbers from 0 to 100 separated by ","
// (blanks around a number allowed). False, and `out` untouched, for anything
// else.
bool ParseBorderLines(std::wstring_view text, BorderLines& out);

// Up to two values of a cartridge list; the rest of `value` is unspecified.
constexpr size_t kOrderCartridges = 2;
struct CartridgeValues {
  size_t count = 0;
  std::array<int, kOrderCartridges> value = {};
};

// Level values the ink left text has beside percentages.
inline constexpr int kOrderLevelNotAvailable = 255;  // "NA"
inline constexpr int kOrderLevelReplace = 254;       // "RE", "WE"
inline constexpr int kOrderLevelCheck = 253;         // "CI"

// Ink left text: two characters per cartridge, at most two cartridges. "NA"
// 255, "RE" and "WE" 254, "CI" 253; otherwise the two characters read as a
// hexadecimal number as far as they are hexadecimal digits (a first
// character that is none reads 0). A lone last character is no cartridge.
CartridgeValues ParseInkRemainText(std::wstring_view text);
// Notify code and ink code texts: two decimal digits per cartridge, at most
// two cartridges; reading stops at the first pair that is not two digits.
CartridgeValues ParseTwoDigitCodes(std::wstring_view text);

// Notify codes of the black group; every other code is the colour group.
bool IsBlackGroupNotifyCode(int code);

// The lists passed to the ink ordering program for the first two
// cartridges: levels as two upper-case hexadecimal digits each (/L), "01"
// for an ink code of 1 or 3 and "00" otherwise (/N), the ink codes as
// two-digit decimals (/IC). `count` is capped at two.
std::wstring OrderLevelsParam(const uint8_t* levels, size_t count);
std::wstring OrderNumbersParam(const uint16_t* inkCodes, size_t count);
std::wstring OrderCodesParam(const uint16_t* inkCodes, size_t count);

// The main message of the ink order dialog, apart from where its texts come
// from. The cartridge list starts with "\r\n" and holds, one per line, each
// cartridge whose level lies below the order type's border line or is 0: its
// name, then " " and its type codes when `showTypes` says so and it has some.
struct MessageCartridge {
  std::wstring name;
  std::wstring types;
  int level = 0;
  bool showTypes = false;
};
std::wstring MainMessageCartridgeList(const std::vector<MessageCartridge>& cartridges, int borderLine);

// The arguments of the main message's template, in order, for an order type,
// the shut-off mode (0 or 1) and the layout of the resource library (1 or 3):
// the buy-now text, the cartridge list, the printer name and the remind text
// as the table of each combination takes them. Nothing for any other order
// type, mode or layout: the dialog then shows no message.
struct MainMessageTexts {
  std::wstring buyNow;
  std::wstring list;
  std::wstring printer;
  std::wstring remind;
};
std::optional<std::vector<std::wstring>> MainMessageArguments(int32_t orderType, int shutOffMode, int layout,
                                                              const MainMessageTexts& texts);
