// The monitoring preferences of a driver with the smart ordering library:
// template 101 with the ink order pop-up, promotion banner and ink monitor
// check boxes, read from and stored into the monitoring key, the driver's
// ink order key and the per-user ink monitor key.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>

#include "core/consumables/icjpkey.h"
#include "core/preferences/prefsres.h"
#include "foundation/settings.h"
#include "tests/preferences/prefs_fixture.h"
#include "tests/support/program_journal.h"

namespace prefstest {
namespace {

std::wstring ItemText(HWND dialog, int id) {
  wchar_t text[256] = {};
  GetDlgItemTextW(dialog, id, text, 256);
  return text;
}

// A value of the monitoring key as it is stored: nothing when missing.
std::optional<DWORD> Stored(const CPrefsPrinter& printer, const wchar_t* name) {
  CRegistryKey key;
  DWORD value = 0;
  if (!key.Open(HKEY_CURRENT_USER, printer.MonitoringKey().c_str()) || !key.QueryDword(name, &value)) return {};
  return value;
}

void Store(const CPrefsPrinter& printer, const wchar_t* name, std::optional<DWORD> value) {
  if (value) {
    printer.SetKeyValue(name, *value);
    return;
  }
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), kRegFullAccess)) key.DeleteValue(name);
}

std::optional<DWORD> EnvCheckStored(const CPrefsPrinter& printer) {
  CRegistryKey key;
  DWORD value = 0;
  if (!key.Open(HKEY_CURRENT_USER, IcJpUserKey(printer.MonitoringKey().c_str()).c_str()) ||
      !key.QueryDword(kIcJpEnvCheck, &value))
    return {};
  return value;
}

class PrefsInkOrder : public CPrefsTest {
 protected:
  PrefsInkOrder() : CPrefsTest(printer) {}
  void SetUp() override {
    CPrefsTest::SetUp();
    if (HasFatalFailure()) return;
    printer.SetKeyValue(L"TrayIconEnable", 0);  // no tray agent to start on OK
  }

  HWND Open() { return OpenPreferences(printer, run); }
  int Close(HWND dialog, int button) { return ClosePreferences(*run, dialog, button); }

  // The driver's smart ordering library is this build's recorder: it exists.
  static inline CPrefsPrinter printer{"Prefs Ink Order Printer", PrefsSetup{.smartOrdering = true}};
  CHelpRecorder help;
  stmtest::ScopedProgramJournal programs;
  std::unique_ptr<stmtest::CExportThread> run;
};

TEST_F(PrefsInkOrder, BoxesShowTheDriversDefaultsAndStoreTheUsersChoiceOnOK) {
  CScopedMachineValue inkOrder(InkOrderKeyPath(printer.Driver()), L"EnablePopup", 1);
  CScopedMachineValue icjp(IcJpTemplateKey(printer.Driver().c_str()), kIcJpInitialize, 0);
  Store(printer, L"SO_GetBanner", 1);
  Store(printer, L"SO_ShowPromotionDlg", 2);
  HWND dialog = Open();
  ASSERT_NE(nullptr, dialog);

  EXPECT_EQ(L"Show &offers of the online ink shop", ItemText(dialog, IDC_BANNER_CHECK));
  EXPECT_EQ(L"Show the ink &monitor when a cartridge runs low or out", ItemText(dialog, IDC_ENVCHECK_CHECK));
  EXPECT_TRUE(IsChecked(dialog, IDC_IO_POPUP_CHECK)) << "the driver's EnablePopup";
  EXPECT_EQ(std::optional<DWORD>(1), Stored(printer, L"IoEnablePopup")) << "the default is written back";
  EXPECT_TRUE(IsChecked(dialog, IDC_BANNER_CHECK));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_BANNER_CHECK)));
  EXPECT_TRUE(IsChecked(dialog, IDC_ENVCHECK_CHECK)) << "a new ink monitor key starts on";
  EXPECT_EQ(std::optional<DWORD>(1), EnvCheckStored(printer));
  EXPECT_TRUE(stmtest::RepaintWindow(dialog));
  gui::SaveScreenshot(gui::CaptureWindow(dialog), L"preferences-inkorder");

  Click(dialog, IDC_IO_POPUP_CHECK);
  Click(dialog, IDC_ENVCHECK_CHECK);
  EXPECT_EQ(std::optional<DWORD>(1), Stored(printer, L"IoEnablePopup")) << "nothing is stored before OK";
  EXPECT_EQ(0, Close(dialog, IDOK));
  EXPECT_EQ(std::optional<DWORD>(0), Stored(printer, L"IoEnablePopup"));
  EXPECT_EQ(std::optional<DWORD>(1), Stored(printer, L"SO_GetBanner"));
  EXPECT_EQ(std::optional<DWORD>(0), Stored(printer, L"SO_ShowPromotionDlg")) << "the banner on starts it again";
  EXPECT_EQ(std::optional<DWORD>(0), EnvCheckStored(printer));
}

// Only a stored 0 or 1 makes the banner a choice; what the banner ends up as
// decides what becomes of the promotion dialog's state (1 is kept).
TEST_F(PrefsInkOrder, TheBannerDecidesThePromotionState) {
  const struct {
    std::optional<DWORD> banner;
    bool click;
    std::optional<DWORD> promotion;
    bool enabled;
    std::optional<DWORD> bannerAfter;
    std::optional<DWORD> promotionAfter;
  } cases[] = {
      {1, true, 2, true, 0, std::nullopt},
      {0, true, std::nullopt, true, 1, std::nullopt},
      {0, false, 1, true, 0, 1},
      {std::nullopt, false, 3, false, std::nullopt, std::nullopt},
      {7, false, 0, false, 7, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::wstring name = L"banner " + (c.banner ? std::to_wstring(*c.banner) : L"missing");
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    Store(printer, L"SO_GetBanner", c.banner);
    Store(printer, L"SO_ShowPromotionDlg", c.promotion);
    HWND dialog = Open();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(c.enabled, IsWindowEnabled(GetDlgItem(dialog, IDC_BANNER_CHECK)) != FALSE);
    if (c.click) Click(dialog, IDC_BANNER_CHECK);
    EXPECT_EQ(0, Close(dialog, IDOK));
    EXPECT_EQ(c.bannerAfter, Stored(printer, L"SO_GetBanner"));
    EXPECT_EQ(c.promotionAfter, Stored(printer, L"SO_ShowPromotionDlg"));
  }
}

// A driver without its ink order key and ink monitor template: the pop-up
// box is off and out of reach, the ink monitor box on, and OK stores
// neither.
TEST_F(PrefsInkOrder, WithoutTheDriversKeysNothingOfThemIsStored) {
  HWND dialog = Open();
  ASSERT_NE(nullptr, dialog);
  EXPECT_FALSE(IsChecked(dialog, IDC_IO_POPUP_CHECK));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_IO_POPUP_CHECK)));
  EXPECT_TRUE(IsChecked(dialog, IDC_ENVCHECK_CHECK)) << "no ink monitor key counts as on";
  Click(dialog, IDC_ENVCHECK_CHECK);
  EXPECT_EQ(0, Close(dialog, IDOK));
  EXPECT_EQ(std::nullopt, Stored(printer, L"IoEnablePopup"));
  EXPECT_EQ(std::nullopt, EnvCheckStored(printer));
  EXPECT_EQ(std::nullopt, Stored(printer, L"SO_GetBanner"));
}

TEST_F(PrefsInkOrder, CancelStoresNothing) {
  CScopedMachineValue inkOrder(InkOrderKeyPath(printer.Driver()), L"EnablePopup", 0);
  CScopedMachineValue icjp(IcJpTemplateKey(printer.Driver().c_str()), kIcJpInitialize, 0);
  Store(printer, L"SO_GetBanner", 0);
  Store(printer, L"SO_ShowPromotionDlg", 2);
  HWND dialog = Open();
  ASSERT_NE(nullptr, dialog);
  const std::vector<std::wstring> before = printer.Snapshot();
  for (int id : {IDC_IO_POPUP_CHECK, IDC_BANNER_CHECK, IDC_ENVCHECK_CHECK}) Click(dialog, id);
  EXPECT_EQ(1, Close(dialog, IDCANCEL));
  EXPECT_EQ(before, printer.Snapshot());
  EXPECT_EQ(std::optional<DWORD>(1), EnvCheckStored(printer));
}

}  // namespace
}  // namespace prefstest
