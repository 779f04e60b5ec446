// The status window's ink order pop-up (CInkOrder) on a real printer entry:
// the switches and thresholds in the registry, and the ordering program
// (the kit's sxinkord.exe, recording only) started with its parameter file.
#include <gtest/gtest.h>

#include "core/inkorder/inkorder.h"
#include "foundation/cmdcatalogue.h"
#include "foundation/scopedwin.h"
#include "foundation/settings.h"
#include "tests/support/inkorder_printer.h"
#include "tests/support/program_journal.h"

using stmtest::CInkOrderPrinter;
using stmtest::StatusWithLevels;

namespace {

// SetUp writes the printer's record and keeps its key path under HKEY_CURRENT_USER. Pop-up state
// such as the last levels and due thresholds lives there between updates.
class InkOrderPopup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_printer.Ok());
    m_keyPath = m_printer.FillRecord();
    ASSERT_FALSE(m_keyPath.empty());
  }

  // One status update; whether the program was started.
  bool Update(std::initializer_list<uint8_t> levels) {
    // A fresh CInkOrder is built for each update, so nothing carries over between calls except
    // what is in the registry.
    return CInkOrder(m_keyPath).PopupInkOrder(StatusWithLevels(levels));
  }
  // The one start the journal holds, after waiting for it.
  stmtest::ProgramStart OnlyStart() {
    // The start is waited for rather than read at once. When nothing arrives, an empty start comes
    // back, so the caller's comparisons fail instead of reading out of range.
    EXPECT_TRUE(m_programs.WaitForLines(1));
    const auto starts = m_programs.Starts();
    EXPECT_EQ(1u, starts.size());
    return starts.empty() ? stmtest::ProgramStart{} : starts[0];
  }
  std::wstring Parameters(const wchar_t* type, const wchar_t* levels, const wchar_t* numbers,
                          const wchar_t* codes) const {
    // The expected parameter file text, built with the same CmdTextInkOrder from the order type
    // and the level, number and code lists.
    return CmdTextInkOrder(type, m_printer.Printer(), m_printer.Driver(), m_printer.Model(), m_printer.Port(),
                           levels, numbers, codes);
  }

  // Declared first so the variable is set before any program can be started. It is restored after
  // the journal and printer are destroyed.
  stmtest::ScopedEnvVar m_recordOnly{L"SXINKORD_RECORD_ONLY", L"1"};
  stmtest::ScopedProgramJournal m_programs;
  CInkOrderPrinter m_printer{"Ink Order Popup"};
  std::wstring m_keyPath;
};

}  // namespace

TEST_F(InkOrderPopup, FirstCrossingStartsTheProgramWithItsParameterFile) {
  ASSERT_TRUE(Update({15, 90}));
  const stmtest::ProgramStart start = OnlyStart();
  EXPECT_EQ("sxinkord.exe", start.program);
  // Levels are two hex digits each: 15 is 0F and 90 is 5A. The number and code lists come from the
  // printer helper's cartridges.
  EXPECT_EQ(Parameters(L"AUTO20", L"0F5A", L"0101", L"0103"), start.commandFileText);
  EXPECT_NE(std::wstring::npos, start.commandLine.find(L" /FU \"")) << start.commandLine;
  EXPECT_EQ(15u, m_printer.KeyValue(L"InkOrderLast_1"));
  EXPECT_EQ(90u, m_printer.KeyValue(L"InkOrderLast_2"));
  EXPECT_EQ(0xDEADBEEFu, m_printer.KeyValue(L"InkOrderLevel_1")) << "nothing raises the due threshold";
}

TEST_F(InkOrderPopup, DueThresholdHoldsTheNextPromptBack) {
  for (const wchar_t* name : {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4"})
    m_printer.SetKeyValue(name, 20);
  // The due threshold is the smallest of the four values, here 10. So 15 does not prompt, while 9
  // prompts with AUTO10.
  m_printer.SetKeyValue(L"InkOrderLevel_3", 10);  // the smallest counts
  EXPECT_FALSE(Update({15}));
  EXPECT_TRUE(Update({9}));
  EXPECT_EQ(Parameters(L"AUTO10", L"09", L"01", L"01"), OnlyStart().commandFileText);
}

TEST_F(InkOrderPopup, EmptyCartridgePromptsWhateverTheDueThreshold) {
  for (const wchar_t* name : {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4"})
    m_printer.SetKeyValue(name, 0);
  EXPECT_TRUE(Update({40, 0}));
  // 40 is 0x28. An empty cartridge prompts even though every due threshold is 0.
  EXPECT_EQ(Parameters(L"AUTO00", L"2800", L"0101", L"0103"), OnlyStart().commandFileText);
}

TEST_F(InkOrderPopup, ReplacedCartridgeResetsTheDueThreshold) {
  m_printer.SetKeyValue(L"InkOrderLast_1", 3);
  for (const wchar_t* name : {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4"})
    m_printer.SetKeyValue(name, 0);
  // A rise from a stored 3 to 100 counts as a replaced cartridge. It prompts nothing, resets the
  // thresholds to 20 and stores the new level.
  EXPECT_FALSE(Update({100}));
  for (const wchar_t* name : {L"InkOrderLevel_1", L"InkOrderLevel_2", L"InkOrderLevel_3", L"InkOrderLevel_4"})
    EXPECT_EQ(20u, m_printer.KeyValue(name)) << name;
  EXPECT_EQ(100u, m_printer.KeyValue(L"InkOrderLast_1"));
  EXPECT_FALSE(Update({25}));
  EXPECT_TRUE(Update({19}));
  // 19 is 0x13, the first level under the reset threshold of 20.
  EXPECT_EQ(Parameters(L"AUTO20", L"13", L"01", L"01"), OnlyStart().commandFileText);
}

// The user's switch wins over the driver's; only 1 is on, and a value of the
// wrong type counts as absent.
TEST_F(InkOrderPopup, PopupSwitches) {
  const struct {
    const char* what;
    int user;  // -1 absent, -2 a string "1"
    DWORD driver;
    bool on;
  } cases[] = {
      {"user off, driver on", 0, 1, false},
      {"user 2, driver on", 2, 1, false},
      {"user absent, driver on", -1, 1, true},
      {"user absent, driver off", -1, 0, false},
      {"user on, driver off", 1, 0, true},
      {"user text, driver on", -2, 1, true},
  };
  for (const auto& c : cases) {
    m_printer.SetLinkDword(L"EnablePopup", c.driver);
    m_printer.DeleteKeyValue(L"IoEnablePopup");
    if (c.user >= 0) {
      m_printer.SetKeyValue(L"IoEnablePopup", static_cast<DWORD>(c.user));
    } else if (c.user == -2) {
      CRegistryKey key;
      ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, m_keyPath.c_str(), kRegFullAccess));
      key.WriteString(L"IoEnablePopup", L"1");
    }
    // The stored level is dropped so that each case is a first crossing.
    m_printer.DeleteKeyValue(L"InkOrderLast_1");
    EXPECT_EQ(c.on, Update({15})) << c.what;
  }
  // Three cases are on, so three starts are expected.
  EXPECT_TRUE(m_programs.WaitForLines(3));
}

TEST_F(InkOrderPopup, DisableAndStartUpState) {
  m_printer.SetKeyValue(L"InkOrderDisable", 1);
  m_printer.SetKeyValue(L"InkOrderLevel_2", 5);
  EXPECT_FALSE(Update({15}));

  // SetDisableState clears the disable flag and writes 20 for each missing threshold, keeping the
  // 5 already there.
  CInkOrder(m_keyPath).SetDisableState();
  EXPECT_EQ(0u, m_printer.KeyValue(L"InkOrderDisable"));
  EXPECT_EQ(20u, m_printer.KeyValue(L"InkOrderLevel_1"));
  EXPECT_EQ(5u, m_printer.KeyValue(L"InkOrderLevel_2")) << "present values stay";
  EXPECT_EQ(20u, m_printer.KeyValue(L"InkOrderLevel_4"));

  // 4 is below the kept threshold of 5, so the order type is AUTO05.
  EXPECT_TRUE(Update({4}));
  EXPECT_EQ(Parameters(L"AUTO05", L"04", L"01", L"01"), OnlyStart().commandFileText);
  m_printer.SetKeyValue(L"InkOrderDisable", 1);
  CInkOrder(m_keyPath).ClearDisable();
  EXPECT_EQ(0u, m_printer.KeyValue(L"InkOrderDisable"));
}

TEST_F(InkOrderPopup, RunningProgramIsNotStartedAgain) {
  const CInkOrder order(m_keyPath);
  const std::wstring name = InkOrderInstanceName(m_keyPath, order.ProgramPath());
  // The instance name is "/P", the last component of the key path, then "/M" and the program's
  // file name.
  ASSERT_EQ(L"/P " + m_keyPath.substr(m_keyPath.rfind(L'\\') + 1) + L"/M sxinkord.exe", name);
  {
    // A mutex with the instance name counts as the program running. While it is held,
    // CheckPopupState answers 1 and no start happens.
    CScopedHandle running(CreateMutexW(nullptr, FALSE, name.c_str()));
    EXPECT_EQ(1, order.CheckPopupState(m_keyPath));
    EXPECT_FALSE(Update({15}));
  }
  EXPECT_EQ(0, order.CheckPopupState(m_keyPath));
  EXPECT_TRUE(Update({15}));
  OnlyStart();
}

TEST(InkOrderPopupDrivers, WithoutInkOrderingNothingIsWrittenOrStarted) {
  stmtest::ScopedEnvVar recordOnly(L"SXINKORD_RECORD_ONLY", L"1");
  stmtest::InkOrderSetup setup;
  setup.inkTankType = false;
  CInkOrderPrinter printer("Ink Order Unsupported", setup);
  ASSERT_TRUE(printer.Ok());
  const std::wstring keyPath = printer.FillRecord();
  CInkOrder order(keyPath);
  EXPECT_FALSE(order.IsSupported());
  order.SetDisableState();
  EXPECT_FALSE(order.PopupInkOrder(StatusWithLevels({15})));
  // When the driver does not support ink ordering, none of these calls writes a value.
  EXPECT_EQ(0, order.CallInkOrder(StatusWithLevels({15}), 20));
  for (const wchar_t* name : {L"InkOrderLevel_1", L"InkOrderLast_1", L"InkOrderDisable"})
    EXPECT_EQ(0xDEADBEEFu, printer.KeyValue(name)) << name;
}

TEST(InkOrderPopupDrivers, DriverBorderLines) {
  stmtest::ScopedEnvVar recordOnly(L"SXINKORD_RECORD_ONLY", L"1");
  stmtest::ScopedProgramJournal programs;
  CInkOrderPrinter printer("Ink Order Borders");
  ASSERT_TRUE(printer.Ok());
  const struct {
    const wchar_t* value;
    uint8_t level;
    const wchar_t* type;
  } cases[] = {
      {L"30,15,8,2", 25, L"AUTO20"},  // 30 crossed
      {L"30,15,8,2", 2, L"AUTO00"},   // the fourth equals the level
      {L"20,10", 15, L"AUTO20"},      // not four numbers: the defaults
      {L"200,10,5,0", 15, L"AUTO20"},
  };
  for (const auto& c : cases) {
    programs.Clear();
    // Each case writes a new border-line value and fills the record again so that it is picked up.
    // The stored level is dropped so each case is a first crossing.
    printer.SetLinkValue(L"BorderLine", c.value);
    const std::wstring keyPath = printer.FillRecord();
    printer.DeleteKeyValue(L"InkOrderLast_1");
    ASSERT_TRUE(CInkOrder(keyPath).PopupInkOrder(StatusWithLevels({c.level}))) << c.value;
    ASSERT_TRUE(programs.WaitForLines(1)) << c.value;
    // The order type is found as the /T argument within the parameter file text.
    EXPECT_NE(std::wstring::npos,
              programs.Starts().at(0).commandFileText.find(std::wstring(L"/T \"") + c.type + L"\""))
        << c.value;
  }
}
