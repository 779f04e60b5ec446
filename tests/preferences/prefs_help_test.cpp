// Help of the monitoring preferences: the Help button, F1 on a control and
// the "What's This?" menu, through HTML Help for a .chm file and WinHelp for
// any other; what the help systems were asked is recorded.
#include <gtest/gtest.h>
#include <windows.h>
#include <htmlhelp.h>

#include <string>
#include <vector>

#include "core/preferences/prefsres.h"
#include "core/preferences/stmenvdlg.h"
#include "foundation/datreader.h"
#include "tests/preferences/prefs_fixture.h"

namespace prefstest {
namespace {

std::vector<DWORD> ExpectedTopics() {
  std::vector<DWORD> topics;
  for (const DWORD* pair = CStmEnvDlg::kHelpTopics; pair[0] != 0; pair += 2) {
    topics.push_back(pair[0]);
    topics.push_back(pair[1]);
  }
  return topics;
}

POINT CentreOf(HWND control) {
  RECT rc{};
  GetWindowRect(control, &rc);
  return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// The popup menu of the dialog's thread, once it shows.
HWND PopupMenu(DWORD thread) {
  HWND menu = nullptr;
  stmtest::WaitUntil([&] {
    menu = FindWindowW(L"#32768", nullptr);
    return menu != nullptr && IsWindowVisible(menu) && GetWindowThreadProcessId(menu, nullptr) == thread;
  });
  return menu;
}

class PrefsHelp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }

  HWND Open(const CPrefsPrinter& printer) {
    EXPECT_TRUE(printer.Ok());
    run = StartPreferences(printer);
    HWND dialog = run->Dialog(IDC_NTFY_LIST);
    EXPECT_NE(nullptr, dialog);
    if (dialog != nullptr) Flush(dialog);
    return dialog;
  }
  void Close(HWND dialog) {
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(run->Ended());
  }
  void PressF1(HWND dialog, int id) {
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = id;
    info.hItemHandle = GetDlgItem(dialog, id);
    info.MousePos = CentreOf(GetDlgItem(dialog, id));
    SendMessageW(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  }
  // A right click on the control; the menu's entry chosen (or the menu left
  // with Escape).
  void WhatsThis(HWND dialog, int id, bool choose) {
    const POINT at = CentreOf(GetDlgItem(dialog, id));
    PostMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), MAKELPARAM(at.x, at.y));
    HWND menu = PopupMenu(run->ThreadId());
    ASSERT_NE(nullptr, menu);
    // The menu's loop takes keys from the thread's queue: Down selects the
    // entry, Enter (as its character) chooses it, Escape leaves.
    if (choose) {
      PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageW(menu, WM_CHAR, L'\r', 0);
    } else {
      PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    Flush(dialog);
  }
  static std::wstring HelpFile(const CPrefsPrinter& printer, const wchar_t* name) {
    return GetInstallDirectory(printer.Driver(), printer.Printer()) + name;
  }

  static inline CPrefsPrinter htmlPrinter{"Prefs Help Html Printer"};
  static inline CPrefsPrinter winPrinter{"Prefs Help Win Printer", PrefsSetup{.languageLines = "HelpFile=sxhelp.hlp"}};
  static inline CPrefsPrinter nonePrinter{"Prefs Help None Printer", PrefsSetup{.languageLines = ""}};
  CHelpRecorder help;
  std::unique_ptr<stmtest::CExportThread> run;
};

TEST_F(PrefsHelp, HtmlHelpButtonF1AndWhatsThis) {
  HWND dialog = Open(htmlPrinter);
  ASSERT_NE(nullptr, dialog);
  const std::wstring file = HelpFile(htmlPrinter, L"sxhelp.chm");
  ASSERT_EQ(1u, help.CallsOf(true, HH_INITIALIZE).size());

  Click(dialog, IDHELP);
  ASSERT_EQ(1u, help.CallsOf(true, HH_SET_WIN_TYPE).size());
  EXPECT_EQ(L"StmHH_Context", help.CallsOf(true, HH_SET_WIN_TYPE)[0].windowType);
  ASSERT_EQ(1u, help.CallsOf(true, HH_HELP_CONTEXT).size());
  EXPECT_EQ(file, help.CallsOf(true, HH_HELP_CONTEXT)[0].file);
  EXPECT_EQ(0x3000u, help.CallsOf(true, HH_HELP_CONTEXT)[0].data);

  // F1 on a control: its topic in a window at the cursor, a quarter of the
  // screen in size; on OK the help system's own control help.
  help.Clear();
  POINT cursor{};
  GetCursorPos(&cursor);
  PressF1(dialog, IDC_ICON_PICKER);
  ASSERT_EQ(1u, help.CallsOf(true, HH_DISPLAY_TOPIC).size());
  EXPECT_EQ(file + L"::HTML\\0X3010.htm>StmHH_Context", help.CallsOf(true, HH_DISPLAY_TOPIC)[0].file);
  const RECT place = help.CallsOf(true, HH_SET_WIN_TYPE).at(0).windowRect;
  EXPECT_EQ(cursor.x, place.left);
  EXPECT_EQ(cursor.y, place.top);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN) / 2, place.right - place.left);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN) / 2, place.bottom - place.top);
  PressF1(dialog, IDOK);
  ASSERT_EQ(1u, help.CallsOf(true, HH_TP_HELP_WM_HELP).size());
  EXPECT_EQ(ExpectedTopics(), help.CallsOf(true, HH_TP_HELP_WM_HELP)[0].topics);

  // The context menu's entry leads to the topic of the control under the
  // pointer; left with Escape it shows nothing.
  help.Clear();
  WhatsThis(dialog, IDC_NTFY_LIST, true);
  ASSERT_EQ(1u, help.CallsOf(true, HH_DISPLAY_TOPIC).size());
  EXPECT_EQ(file + L"::HTML\\0X3005.htm>StmHH_Context", help.CallsOf(true, HH_DISPLAY_TOPIC)[0].file);
  WhatsThis(dialog, IDC_TRAYICON_CHECK, false);
  EXPECT_EQ(1u, help.CallsOf(true, HH_DISPLAY_TOPIC).size());
  WhatsThis(dialog, IDCANCEL, true);
  ASSERT_EQ(1u, help.CallsOf(true, HH_TP_HELP_CONTEXTMENU).size());
  EXPECT_EQ(ExpectedTopics(), help.CallsOf(true, HH_TP_HELP_CONTEXTMENU)[0].topics);

  Close(dialog);
  ASSERT_EQ(1u, help.CallsOf(true, HH_UNINITIALIZE).size());
  EXPECT_EQ(CHelpRecorder::kCookie, help.CallsOf(true, HH_UNINITIALIZE)[0].data);
}

TEST_F(PrefsHelp, WinHelpForOtherHelpFiles) {
  HWND dialog = Open(winPrinter);
  ASSERT_NE(nullptr, dialog);
  const std::wstring file = HelpFile(winPrinter, L"sxhelp.hlp");
  Click(dialog, IDHELP);
  ASSERT_EQ(1u, help.CallsOf(false, HELP_CONTEXT).size());
  EXPECT_EQ(file, help.CallsOf(false, HELP_CONTEXT)[0].file);
  EXPECT_EQ(0x3000u, help.CallsOf(false, HELP_CONTEXT)[0].data);
  PressF1(dialog, IDC_SOUND_CHECK);
  ASSERT_EQ(1u, help.CallsOf(false, HELP_WM_HELP).size());
  EXPECT_EQ(ExpectedTopics(), help.CallsOf(false, HELP_WM_HELP)[0].topics);
  const POINT at = CentreOf(GetDlgItem(dialog, IDC_ICON_PREVIEW));
  PostMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetDlgItem(dialog, IDC_ICON_PREVIEW)),
               MAKELPARAM(at.x, at.y));
  Flush(dialog);
  ASSERT_EQ(1u, help.CallsOf(false, HELP_CONTEXTMENU).size());
  EXPECT_EQ(ExpectedTopics(), help.CallsOf(false, HELP_CONTEXTMENU)[0].topics);
  EXPECT_TRUE(help.CallsOf(true, HH_DISPLAY_TOPIC).empty());
  Close(dialog);
}

TEST_F(PrefsHelp, WithoutAHelpFileNothingIsShown) {
  HWND dialog = Open(nonePrinter);
  ASSERT_NE(nullptr, dialog);
  help.Clear();
  Click(dialog, IDHELP);
  PressF1(dialog, IDC_NTFY_LIST);
  PostMessageW(dialog, WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
  Flush(dialog);
  EXPECT_TRUE(help.Calls().empty());
  Close(dialog);
}

}  // namespace
}  // namespace prefstest
