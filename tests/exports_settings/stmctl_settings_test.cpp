// stmctl prefs, docprops, entryicon and iconinstall: the exports called the
// way the front-end and the driver's companion program call them, from
// stmctl (named the companion program by the test printer's driver), each
// answering one JSON line once the export returns.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/preferences/prefsres.h"
#include "kit/driver/sxdrv.h"
#include "tests/support/export_thread.h"
#include "tests/support/gui_harness.h"
#include "tests/support/program_journal.h"
#include "tests/support/stmctl_runner.h"
#include "tests/support/tray_driver.h"

namespace {

namespace gui = stmtest::gui;

stmtest::TrayDriverSetup StmctlSetup() {
  stmtest::TrayDriverSetup setup;
  setup.agentProgram = stmtest::BuildFile(L"statrun.exe");
  setup.companion = stmtest::BuildFile(L"stmctl.exe");
  setup.driverModule = stmtest::BuildFile(L"sxdrv.dll");
  return setup;
}

std::string Json(const char* key, const std::wstring& name, int result) {
  return "{\"" + std::string(key) + "\":\"" + stmtest::ToAnsi(name) + "\",\"result\":" + std::to_string(result) + "}\r\n";
}

class StmctlSettings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gui::EnterTestDesktop(); }
  void SetUp() override { ASSERT_TRUE(printer.Ok()); }

  // The subcommand on the test desktop; its window answered with `button`
  // once it shows (a dialog with control `id`, anywhere in a sheet).
  stmtest::StmctlRun Answer(const std::wstring& arguments, int id, int button) {
    stmtest::CStmctlProcess stmctl(arguments + L" \"" + printer.Printer() + L"\"", gui::TestDesktopName());
    HWND dialog = stmtest::WaitForProcessDialog(stmctl.Pid(), id);
    EXPECT_NE(nullptr, dialog) << stmtest::ToAnsi(arguments);
    if (dialog != nullptr) PostMessageW(dialog, WM_COMMAND, button, 0);
    return stmctl.Wait();
  }

  static inline stmtest::CTrayDriver printer{"Stmctl Settings Printer", StmctlSetup()};
  stmtest::CScopedMachineKey inkOrder{L"Software\\VELMO\\Stmctl Settings Printer IO_URL"};
  stmtest::ScopedProgramJournal programs;
};

TEST_F(StmctlSettings, EachSubcommandAnswersWithTheExportsResult) {
  EXPECT_EQ(Json("printer", printer.Printer(), 1), Answer(L"prefs", IDC_NTFY_LIST, IDCANCEL).out);
  printer.SetKeyValue(L"TrayIconEnable", 1);
  EXPECT_EQ(Json("printer", printer.Printer(), 0), Answer(L"entryicon", IDC_ENTRY_TEXT, IDCANCEL).out);
  EXPECT_EQ(0u, printer.KeyValue(L"TrayIconEnable")) << "not asked again";

  // The printing preferences sheet holds the driver's page inside it; the
  // sheet itself is the dialog with the OK button that is not the page.
  stmtest::CStmctlProcess docprops(L"docprops \"" + printer.Printer() + L"\"", gui::TestDesktopName());
  HWND sheet = stmtest::WaitForProcessDialog(docprops.Pid(), IDOK);
  ASSERT_NE(nullptr, sheet);
  PostMessageW(sheet, WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(Json("printer", printer.Printer(), 1), docprops.Wait().out);

  const stmtest::StmctlRun install =
      stmtest::RunStmctlWithExitCode(L"iconinstall \"" + printer.Driver() + L"\" --printer \"" + printer.Printer() + L"\"");
  EXPECT_EQ(Json("driver", printer.Driver(), 1), install.out);
  EXPECT_FALSE(printer.RunValue().empty());
  ASSERT_TRUE(programs.WaitForLines(1)) << "the installation starts the agent";
  EXPECT_NE(std::wstring::npos, programs.Starts().at(0).commandFileText.find(L"/I"));
}

TEST_F(StmctlSettings, AnUnknownPrinterIsAnError) {
  const stmtest::StmctlRun run = stmtest::RunStmctlWithExitCode(L"prefs \"No Such Printer\"");
  EXPECT_EQ(1u, run.exitCode);
  EXPECT_NE(std::string::npos, run.err.find("no such printer")) << run.err;
}

}  // namespace
