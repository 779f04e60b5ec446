// The preferences with what a driver's files or a user's registry may hand
// them: resource libraries without the strings, pictures or templates, a
// notification count that is no number or far too large, values of the
// wrong type, names of 259 characters. Nothing crashes or hangs; each case
// ends as the preferences define.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "core/include/monicore.h"
#include "core/preferences/prefsres.h"
#include "foundation/settings.h"
#include "tests/preferences/prefs_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/trace_log.h"

namespace prefstest {
namespace {

std::wstring WindowText(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

class PrefsBadInput : public CPrefsTest {
 protected:
  PrefsBadInput() : CPrefsTest(printer) {}

  // A printer without a bitmap library: every picture comes from the
  // resource library the case gives.
  static inline CPrefsPrinter printer{"Prefs Bad Input Printer", PrefsSetup{.bmpDll = ""}};
  CHelpRecorder help;
  stmtest::ScopedProgramJournal programs;
};

TEST_F(PrefsBadInput, ResourceLibrariesThatLackWhatThePreferencesTake) {
  const struct {
    const wchar_t* library;
    size_t rows;
  } cases[] = {{L"prefs_bare_res.dll", 0}, {L"prefs_nan_res.dll", 0}, {L"prefs_huge_res.dll", 99}};
  for (const auto& c : cases) {
    auto run = StartPreferences(printer, stmtest::ProgramFolder() + c.library);
    HWND dialog = run->Dialog(IDC_NTFY_LIST);
    ASSERT_NE(nullptr, dialog) << c.library;
    Flush(dialog);
    EXPECT_EQ(L"Monitoring Preferences : " + printer.Printer(), WindowText(dialog)) << "the template's caption";
    const std::vector<CListRow> rows = ListRows(dialog);
    ASSERT_EQ(c.rows, rows.size()) << c.library;
    if (!rows.empty()) {
      EXPECT_EQ(L"The only text", rows[0].text);
      EXPECT_EQ(L"", rows[1].text) << "no text for the second";
    }
    EXPECT_EQ(0, ListView_GetItemCount(GetDlgItem(dialog, IDC_ICON_PICKER))) << "no icons";
    EXPECT_EQ(0, SendDlgItemMessageW(dialog, IDC_ICON_PREVIEW, STM_GETIMAGE, IMAGE_BITMAP, 0)) << "no preview";
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(run->Ended());
    EXPECT_EQ(0, run->Result()) << c.library;
    // The items beyond the known numbers all go by "000".
    if (c.rows == 99) {
      EXPECT_NE(0xDEADBEEFu, printer.NotifyValue(L"000"));
    }
    printer.DeleteMonitoringKey();
  }
}

// Without template 100 the dialog cannot be made (-3, another end); a
// resource library that does not load is said so in a message box (-1).
TEST_F(PrefsBadInput, NoTemplateOrNoLibrary) {
  auto noTemplate = StartPreferences(printer, stmtest::ProgramFolder() + L"sxsound.dll");
  ASSERT_TRUE(noTemplate->Ended());
  EXPECT_EQ(-3, noTemplate->Result());

  auto noLibrary = StartPreferences(printer, stmtest::ProgramFolder() + L"no_such_resources.dll");
  HWND box = nullptr;
  ASSERT_TRUE(stmtest::WaitUntil([&] {
    box = gui::DialogOfThread(noLibrary->ThreadId(), 0, true);
    return box != nullptr && WindowText(box) == L"Tesk";
  }));
  wchar_t text[128] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 128);
  EXPECT_EQ(std::wstring(L"Cannot link Resource Dll"), text);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(noLibrary->Ended());
  EXPECT_EQ(-1, noLibrary->Result());
}

// Values of the wrong type read as missing: the model's defaults take their
// place and are written back as numbers.
TEST_F(PrefsBadInput, ValuesOfTheWrongTypeGiveTheDefaults) {
  printer.SetKeyValue(L"Timer", 10);  // makes the key
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_CURRENT_USER, printer.MonitoringKey().c_str(), kRegFullAccess));
  key.WriteString(L"SoundNotifyEnable", L"yes");
  key.WriteBinary(L"TrayIconSelected", "\x02\x00", 2);
  CRegistryKey notify;
  ASSERT_TRUE(notify.Create(HKEY_CURRENT_USER, (printer.MonitoringKey() + L"\\Notify").c_str()));
  notify.WriteString(L"011", L"1");
  auto run = StartPreferences(printer);
  HWND dialog = run->Dialog(IDC_NTFY_LIST);
  ASSERT_NE(nullptr, dialog);
  Flush(dialog);
  EXPECT_TRUE(IsChecked(dialog, IDC_SOUND_CHECK)) << "the model's SoundNotifyEnable";
  EXPECT_EQ(L"Off", ListRows(dialog).at(1).state) << "the model's ITEM011";
  EXPECT_EQ(1u, printer.KeyValue(L"SoundNotifyEnable"));
  EXPECT_EQ(1u, printer.KeyValue(L"TrayIconSelected"));
  EXPECT_EQ(0u, printer.NotifyValue(L"011"));
  PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(run->Ended());
}

// Names of 259 characters (the longest a name may be) end as the exports
// say, without a crash.
TEST(SettingsNames, LongestNames) {
  const std::wstring name(259, L'N');
  stmtest::ScopedTraceLog trace(L"spn");
  EXPECT_EQ(1, PrStartPreference(name.c_str(), name.c_str(), name.c_str(), name.c_str(), name.c_str(), name.c_str()));
  EXPECT_NE(std::string::npos, trace.Text().find("func = PrStartPreference, Stm is Invalid."));
  EXPECT_EQ(-1, PrEntryIconDlg(name.c_str(), name.c_str(), name.c_str(), name.c_str()));
  EXPECT_EQ(1, PrIconInstall(name.c_str(), name.c_str(), name.c_str()));
  EXPECT_EQ(1, PrDocumentProperties(name.c_str()));
}

}  // namespace
}  // namespace prefstest
