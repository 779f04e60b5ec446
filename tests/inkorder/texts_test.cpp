// The texts of ink ordering that come from outside (border lines, the
// ordering program's lists) and the pop-up decision, without a printer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/inkorder/inkorderinfo.h"
#include "core/inkorder/inkorderpolicy.h"
#include "core/inkorder/inkordertext.h"

// A valid text has exactly four comma-separated decimal numbers from 0 to 100, with spaces allowed
// around them. Empty fields, leading zeros, other separators and numbers too large for the type
// are refused, and the lines then equal the defaults.
TEST(InkOrderTexts, BorderLinesNeedFourNumbersUpToHundred) {
  const struct {
    const wchar_t* text;
    bool ok;
    BorderLines lines;
  } cases[] = {
      {L"20,10,5,0", true, {20, 10, 5, 0}},
      {L" 30 , 15,5 ,1", true, {30, 15, 5, 1}},
      {L"100,50,25,0", true, {100, 50, 25, 0}},
      {L"20,10,5", false, kDefaultBorderLines},
      {L"20,10,5,0,1", false, kDefaultBorderLines},
      {L"20,10,5,101", false, kDefaultBorderLines},
      {L"20,-10,5,0", false, kDefaultBorderLines},
      {L"20,,5,0", false, kDefaultBorderLines},
      {L"20;10;5;0", false, kDefaultBorderLines},
      {L"0020,10,5,0", false, kDefaultBorderLines},
      {L"99999999999999999999,1,1,1", false, kDefaultBorderLines},
      {L"", false, kDefaultBorderLines},
  };
  for (const auto& c : cases) {
    BorderLines lines = kDefaultBorderLines;
    EXPECT_EQ(c.ok, ParseBorderLines(c.text, lines)) << c.text;
    EXPECT_EQ(c.lines, lines) << c.text;
  }
}

// Two characters make one cartridge. A hex pair gives its value, and the letter pairs in the table
// give fixed values. Digits are read only as far as they go, at most two cartridges are read, and
// an odd last character is dropped.
TEST(InkOrderTexts, InkLeftTextGivesAtMostTwoLevels) {
  const struct {
    const wchar_t* text;
    size_t count;
    int first, second;
  } cases[] = {
      {L"0C5A", 2, 12, 90},
      {L"NA14", 2, 255, 20},
      {L"RE", 1, 254, 0},
      {L"WECI", 2, 254, 253},
      {L"ff", 1, 255, 0},
      {L"G1", 1, 0, 0},       // not a hex digit first: 0
      {L"1G", 1, 1, 0},       // as far as the digits go
      {L"0C5A7F", 2, 12, 90},  // a third cartridge is not taken
      {L"0C5", 1, 12, 0},     // a lone last character is no cartridge
      {L"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const CartridgeValues v = ParseInkRemainText(c.text);
    EXPECT_EQ(c.count, v.count) << c.text;
    if (v.count > 0) {
      EXPECT_EQ(c.first, v.value[0]) << c.text;
    }
    if (v.count > 1) {
      EXPECT_EQ(c.second, v.value[1]) << c.text;
    }
  }
}

// Reading stops at the first pair that is not two decimal digits, and at most two pairs are taken.
TEST(InkOrderTexts, CodeListsAreTwoDigitPairs) {
  const struct {
    const wchar_t* text;
    size_t count;
    int first, second;
  } cases[] = {
      {L"0103", 2, 1, 3}, {L"12", 1, 12, 0}, {L"01x3", 1, 1, 0}, {L"a1", 0, 0, 0},
      {L"010203", 2, 1, 2}, {L"1", 0, 0, 0}, {L"", 0, 0, 0},
  };
  for (const auto& c : cases) {
    const CartridgeValues v = ParseTwoDigitCodes(c.text);
    EXPECT_EQ(c.count, v.count) << c.text;
    if (v.count > 0) {
      EXPECT_EQ(c.first, v.value[0]) << c.text;
    }
    if (v.count > 1) {
      EXPECT_EQ(c.second, v.value[1]) << c.text;
    }
  }
}

TEST(InkOrderTexts, OrderTypesAndProgramLists) {
  const struct {
    const wchar_t* text;
    int type;  // 0: none
  } modes[] = {{L"MENU", 3}, {L"AUTO20", 4}, {L"AUTO10", 5}, {L"AUTO05", 6}, {L"AUTO00", 7},
               {L"menu", 0}, {L"AUTO5", 0}, {L"AUTO20 ", 0}, {L"", 0}};
  for (const auto& m : modes) {
    // Only exact uppercase texts are recognised, so "menu", "AUTO5" and a trailing space all give
    // no type.
    const auto type = OrderTypeFromText(m.text);
    EXPECT_EQ(m.type, type ? static_cast<int>(*type) : 0) << m.text;
  }
  const uint8_t levels[] = {12, 90, 5};
  const uint16_t codes[] = {1, 7, 3};
  // Each level is written as two hex digits: 12, 90 and 5 give 0C, 5A and 05.
  EXPECT_EQ(L"0C5A", OrderLevelsParam(levels, 3));
  EXPECT_EQ(L"0100", OrderNumbersParam(codes, 3));
  EXPECT_EQ(L"0107", OrderCodesParam(codes, 2));
  EXPECT_EQ(L"", OrderLevelsParam(levels, 0));
}

TEST(InkOrderTexts, ButtonsByOrderType) {
  const struct {
    int32_t type;
    bool buy, remind, cancel;
  } cases[] = {{3, true, false, true}, {4, true, true, true},    {5, true, true, true}, {6, true, true, true},
               {7, true, false, true}, {2, false, false, false}, {8, false, false, false}};
  // Types 3 to 7 show buy-now and cancel, and only 4 to 6 add remind-later. Types outside that
  // range show no buttons.
  for (const auto& c : cases) {
    const InkOrderButtons b = ButtonsOfOrderType(c.type);
    EXPECT_EQ(c.buy, b.buyNow) << c.type;
    EXPECT_EQ(c.remind, b.remindLater) << c.type;
    EXPECT_EQ(c.cancel, b.cancel) << c.type;
  }
}

// The main message's arguments for every order type, shut-off mode and
// layout of the resource library; anything else gives no message.
TEST(InkOrderTexts, MainMessageArgumentsByTypeModeAndLayout) {
  using Args = std::vector<std::wstring>;
  // Four different texts, so each case shows which arguments were chosen and in what order.
  const MainMessageTexts texts = {L"B1", L"N", L"P", L"B2"};
  const struct {
    int32_t type;
    int mode;
    int layout;
    std::optional<Args> args;
  } cases[] = {
      {3, 1, 1, Args{L"B1", L"N"}},          {3, 1, 3, Args{L"B1", L"N"}},
      {3, 0, 1, Args{L"B1", L"P"}},          {3, 0, 3, Args{L"B1"}},
      {4, 1, 1, Args{L"B1", L"N", L"B2"}},   {5, 1, 3, Args{L"N", L"B1", L"B2"}},
      {6, 0, 1, Args{L"N", L"B1", L"P", L"B2"}}, {4, 0, 3, Args{L"N", L"B1", L"B2"}},
      {7, 1, 1, Args{L"B1", L"N"}},          {7, 1, 3, Args{L"N", L"B1"}},
      {7, 0, 1, Args{L"N", L"B1", L"P"}},    {7, 0, 3, Args{L"N", L"B1"}},
      {4, 0, 2, std::nullopt},               {4, 0, 0, std::nullopt},
      {3, 2, 1, std::nullopt},               {2, 0, 1, std::nullopt},
      {8, 1, 3, std::nullopt},
  };
  // Layouts other than 1 and 3, modes other than 0 and 1, and types outside 3 to 7 give no
  // message.
  for (const auto& c : cases) {
    EXPECT_EQ(c.args, MainMessageArguments(c.type, c.mode, c.layout, texts))
        << "type " << c.type << ", mode " << c.mode << ", layout " << c.layout;
  }
}

// The cartridges the main message lists: below the order type's border line,
// or empty; type codes only where the dialog shows them.
TEST(InkOrderTexts, MainMessageListsTheCartridgesBelowTheBorderLine) {
  // Each cartridge has a name, type codes, a level and whether the codes are shown.
  const std::vector<MessageCartridge> cartridges = {{L"Black", L"BK-1/BK-2", 9, true},
                                                    {L"Color", L"CL-1", 12, false}};
  EXPECT_EQ(L"\r\nBlack BK-1/BK-2\r\n", MainMessageCartridgeList(cartridges, 10)) << "order type 5";
  // At 20 both cartridges are listed, but Color without codes because its flag is off.
  EXPECT_EQ(L"\r\nBlack BK-1/BK-2\r\nColor\r\n", MainMessageCartridgeList(cartridges, 20));
  EXPECT_EQ(L"\r\n", MainMessageCartridgeList(cartridges, 5));
  EXPECT_EQ(L"\r\nColor\r\n", MainMessageCartridgeList({{L"Black", L"", 255, true}, {L"Color", L"", 0, true}}, 0))
      << "an empty cartridge is listed at the fourth line; not available is not";
  EXPECT_EQ(L"\r\nBlack\r\n", MainMessageCartridgeList({{L"Black", L"", 40, true}}, 100)) << "the menu's line";
}

// One status update's decision: levels of the cartridges, the stored last
// levels and due threshold, and what follows.
TEST(InkOrderDecision, Table) {
  // kNoDueThreshold stands for a due threshold that is absent.
  constexpr uint32_t none = kNoDueThreshold;
  const struct {
    const char* what;
    std::vector<uint8_t> levels;
    uint32_t last0, last1, due;
    bool supported;
    bool popup;
    int level;
    bool resetDue;
    uint32_t newDue;
  } cases[] = {
      {"first crossing, due absent", {15, 60}, 100, 100, none, true, true, 20, false, 0},
      {"due 10, level 15", {15}, 15, 100, 10, true, false, 0, false, 0},
      {"due 10, level 9", {9}, 9, 100, 10, true, true, 10, false, 0},
      {"level 4 below the third line", {4}, 4, 100, 5, true, true, 5, false, 0},
      {"level 0 whatever the due", {0, 50}, 0, 50, 0, true, true, 0, false, 0},
      {"fourth line equals the level", {0}, 0, 100, 5, true, true, 0, false, 0},
      {"replaced 3 -> 100", {100}, 3, 100, 0, true, false, 0, true, 20},
      {"replaced to 15: due 10", {15}, 3, 100, 0, true, false, 0, true, 10},
      {"replaced second cartridge", {30, 90}, 30, 12, 5, true, false, 0, true, 20},
      {"no line above the level: nothing", {50}, 50, 100, none, true, false, 0, false, 0},
      {"not supported: due counts as unset", {15}, 15, 100, 20, false, true, 20, false, 0},
      {"no cartridges", {}, 100, 100, none, true, false, 0, false, 0},
      {"not available counts as a level", {255, 255}, 255, 255, none, true, false, 0, false, 0},
  };
  // levels points into the case's vector, which lives for the whole call.
  for (const auto& c : cases) {
    InkOrderInputs in;
    in.supported = c.supported;
    in.inkCount = c.levels.size();
    in.levels = c.levels.data();
    in.last[0] = c.last0;
    in.last[1] = c.last1;
    in.due = c.due;
    const InkOrderOutcome out = DecideInkOrder(in);
    EXPECT_EQ(c.popup, out.popup) << c.what;
    if (c.popup) {
      EXPECT_EQ(c.level, out.level) << c.what;
    }
    // A cartridge whose level rose above its stored last level resets the due threshold. The new
    // threshold is the next line at or below the new level: 100 gives 20, and 15 gives 10.
    EXPECT_EQ(c.resetDue, out.resetDue) << c.what;
    if (c.resetDue) {
      EXPECT_EQ(c.newDue, out.newDue) << c.what;
    }
  }
  EXPECT_EQ(L"AUTO20", AutoOrderTypeOfLevel(20, kDefaultBorderLines));
  EXPECT_EQ(L"AUTO00", AutoOrderTypeOfLevel(0, kDefaultBorderLines));
  // Level 10 matches both the second and the third line, and the third line's type, AUTO05, is
  // returned.
  EXPECT_EQ(L"AUTO05", AutoOrderTypeOfLevel(10, {20, 10, 10, 0})) << "a later match wins";
  // A level that matches no line gives an empty type.
  EXPECT_EQ(L"", AutoOrderTypeOfLevel(7, kDefaultBorderLines));
}
