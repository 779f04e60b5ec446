// A running agent follows its printer and carries out its menu: what the
// kit's stand-ins (front-end, driver programs, utility and shop library)
// recorded, the utility worker's single call per printer, and the end of the
// agent when its printer is deleted or its monitoring switched off.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/cmdcatalogue.h"
#include "foundation/runentry.h"
#include "foundation/scopedwin.h"
#include "kit/spool/kitspool.h"
#include "tests/support/gui_harness.h"
#include "tests/support/program_journal.h"
#include "tests/support/scratch_dir.h"
#include "tests/tray/tray_fixture.h"
#include "tray/traytexts.h"
#include "tray/utycall.h"

namespace {

using namespace traytest;
namespace gui = stmtest::gui;

std::string Bin() { return stmtest::ToAnsi(stmtest::ProgramFolder()); }
std::wstring BinFolder() {
  std::wstring folder = stmtest::ProgramFolder();
  folder.pop_back();
  return folder;
}

bool HasLine(const stmtest::ScopedEnvFile& journal, const std::string& line) {
  const std::vector<std::string> lines = journal.Lines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ScopedSxutyJournal : public stmtest::ScopedEnvFile {
 public:
  ScopedSxutyJournal() : ScopedEnvFile(L"SXUTY_JOURNAL", L"sxj") {}
};
class ScopedShopJournal : public stmtest::ScopedEnvFile {
 public:
  ScopedShopJournal() : ScopedEnvFile(L"SXSHOP_JOURNAL", L"ssj") {}
};

class AgentWatch : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gui::EnterTestDesktop()); }

  // Starts the agent of the driver's printer and waits for its window.
  HWND Run(stmtest::CTrayAgentProcess& agent, const CTrayDriver& driver) {
    if (!StartAgent(agent, driver.CommandFile())) return nullptr;
    return WaitReady(agent);
  }

  // The ink ordering program the menu starts only records its start here.
  stmtest::ScopedEnvVar m_inkOrderRecordOnly{L"SXINKORD_RECORD_ONLY", L"1"};
};

// A deleted printer loses its logon entry, the entry's command file and its
// monitoring key, the shop library hears of it, and the agent ends.
TEST_F(AgentWatch, DeletedPrinterTakesItsRegistrationsAlong) {
  ScopedShopJournal shop;
  CTrayDriver driver("Tray Deleted Printer", DriverSetup{.modelLines = "TrayIconEndTime=200\r\n"});
  ASSERT_TRUE(driver.Ok());
  const std::wstring entry = driver.Register();
  stmtest::CTrayAgentProcess agent;
  ASSERT_TRUE(agent.StartAsAtLogon(entry, gui::TestDesktopName()));
  ASSERT_NE(nullptr, WaitReady(agent));
  ASSERT_FALSE(driver.MonitoringKey().empty());

  ASSERT_EQ(0u, kitspool::DeletePrinter(driver.Printer()));
  EXPECT_TRUE(agent.WaitEnd());
  EXPECT_EQ(L"", driver.RunValue());
  EXPECT_FALSE(stmtest::FileExists(RunValueCmdFile(entry)));
  EXPECT_EQ(L"", driver.MonitoringKey());
  EXPECT_TRUE(HasLine(shop, "FY07PurvexCloseExW " + stmtest::ToAnsi(driver.Printer())));
}

// A printer deleted while no agent ran: the logon start clears up instead.
TEST_F(AgentWatch, PrinterDeletedWhileNoAgentRanIsClearedAtLogon) {
  CTrayDriver driver("Tray Deleted Meanwhile");
  ASSERT_TRUE(driver.Ok());
  driver.SetKeyValue(L"TrayIconEnable", 1);
  const std::wstring entry = driver.Register();
  ASSERT_EQ(0u, kitspool::DeletePrinter(driver.Printer()));
  stmtest::CTrayAgentProcess agent;
  ASSERT_TRUE(agent.StartAsAtLogon(entry, gui::TestDesktopName()));
  EXPECT_TRUE(agent.WaitEnd());
  EXPECT_EQ(L"", driver.RunValue());
  EXPECT_FALSE(stmtest::FileExists(RunValueCmdFile(entry)));
  EXPECT_EQ(L"", driver.MonitoringKey());
}

// Monitoring switched off for the printer: the agent ends at its next mask
// check; the printer still exists, so its entries stay for the next start
// to judge.
TEST_F(AgentWatch, MonitoringSwitchedOffEndsTheAgent) {
  CTrayDriver driver("Tray Masked Printer");
  ASSERT_TRUE(driver.Ok());
  const std::wstring entry = driver.Register();
  stmtest::CTrayAgentProcess agent;
  ASSERT_TRUE(agent.StartAsAtLogon(entry, gui::TestDesktopName()));
  ASSERT_NE(nullptr, WaitReady(agent));
  driver.SetStmSetting(1);
  EXPECT_TRUE(agent.WaitEnd());
  EXPECT_EQ(entry, driver.RunValue());
}

// The status and preferences entries start the front-end, the driver's
// programs get their command files or their parameters, whatever the
// command holds.
TEST_F(AgentWatch, MenuEntriesStartTheirPrograms) {
  const std::string statrun = Bin() + "statrun.exe";
  DriverSetup setup;
  setup.sampleMenu = true;
  setup.installLines = "REGENTER=MENU,\"925\",\"%s\\sxupdate.exe /P%d%n%s\"\r\n"
                       "REGENTER=MENU,\"926\",\"" + statrun + "\"\r\n"
                       "REGENTER=MENU,\"950\",\"" + statrun + " |/A /B \"\r\n"
                       "REGENTER=MENU,\"951\",\"" + statrun + " /C /D\"\r\n";
  CTrayDriver driver("Tray Menu Printer", setup);
  ASSERT_TRUE(driver.Ok());
  stmtest::ScopedProgramJournal programs;
  stmtest::CTrayAgentProcess agent;
  HWND window = Run(agent, driver);
  ASSERT_NE(nullptr, window);

  const std::wstring printer = driver.Printer(), port = driver.Port(), model = driver.Model();
  const std::wstring update = BinFolder() + L"\\sxupdate.exe";
  const std::wstring wideStatrun = BuildFile(L"statrun.exe");
  const struct {
    UINT command;
    const char* program;
    std::wstring text;        // command file text; empty: no command file
    std::wstring arguments;   // what follows the program in its command line
  } cases[] = {
      {kCmdStatus, "statrun.exe", CmdTextTrayStatus(printer, port, model), L""},
      {kCmdPreferences, "statrun.exe", CmdTextTrayPreferences(printer, port, model), L""},
      {923, "sxinkord.exe", CmdTextTrayMenuProgram(L"/MENU", printer, model, driver.Driver(), port), L""},
      {924, "sxupdate.exe", L"", L"/CHECK"},
      {925, "sxupdate.exe", L"", L"/P%d%n%s"},
      {926, "statrun.exe", L"", L""},
      {950, "statrun.exe", L"", L"/A /B"},
      {951, "statrun.exe", L"", L"/C /D"},
  };
  size_t count = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    programs.Clear();
    SendMessageW(window, WM_COMMAND, c.command, 0);
    ASSERT_TRUE(programs.WaitForLines(1));
    const stmtest::ProgramStart start = programs.Starts().at(0);
    ++count;
    EXPECT_EQ(c.program, start.program);
    if (!c.text.empty()) {
      EXPECT_EQ(c.text, start.commandFileText);
      EXPECT_NE(std::wstring::npos, start.commandFile.find(L':')) << "full path: " << start.commandFile;
    } else {
      EXPECT_EQ(L"", start.commandFile);
    }
    if (!c.arguments.empty()) {
      const std::wstring& line = start.commandLine;
      EXPECT_EQ(c.arguments, line.substr(line.size() - std::min(line.size(), c.arguments.size()))) << line;
    }
    if (c.command == 924) {
      EXPECT_NE(std::wstring::npos, start.commandLine.find(update)) << "%s: its folder";
    }
  }
  EXPECT_EQ(std::size(cases), count);
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(agent.WaitEnd());
}

TEST_F(AgentWatch, FrontEndMissingShowsItsMessage) {
  DriverSetup setup;
  // A front-end that exists but cannot be started.
  setup.frontEnd = "DRIVERDIR + \"\\sxmodels.ini\"";
  CTrayDriver driver("Tray No Front End", setup);
  ASSERT_TRUE(driver.Ok());
  stmtest::CTrayAgentProcess agent;
  HWND window = Run(agent, driver);
  ASSERT_NE(nullptr, window);
  PostMessageW(window, WM_COMMAND, kCmdPreferences, 0);
  HWND box = nullptr;
  ASSERT_TRUE(stmtest::WaitUntil([&] { return (box = WindowOfProcess(agent.Pid(), L"#32770")) && IsWindowVisible(box); }));
  wchar_t text[200] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 200);
  EXPECT_NE(nullptr, wcsstr(text, L"Unable to open Monitoring Preferences window for this printer.")) << text;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(stmtest::WaitUntil([&] { return !IsWindow(box); }));
  EXPECT_TRUE(agent.Running()) << "the agent keeps running";
}

// One utility call per printer at a time: a call made while another is
// held, or while the printer's semaphore is taken elsewhere, is dropped; the
// agent ends only after the held call returned.
TEST_F(AgentWatch, UtilityCallsOnePerPrinter) {
  ScopedSxutyJournal utilities;
  const std::wstring hold = L"Local\\TrayTestHold" + std::to_wstring(GetCurrentProcessId());
  CScopedHandle release(CreateEventW(nullptr, TRUE, FALSE, hold.c_str()));
  SetEnvironmentVariableW(L"SXUTY_HOLD", hold.c_str());
  DriverSetup setup;
  setup.sampleMenu = true;
  setup.installLines = "REGENTER=MENU,\"925\",\"" + Bin() + "sxuty.dll /U\"\r\n";
  CTrayDriver driver("Tray Utility Printer", setup);
  ASSERT_TRUE(driver.Ok());
  const std::string printer = stmtest::ToAnsi(driver.Printer());
  stmtest::CTrayAgentProcess agent;
  HWND window = Run(agent, driver);
  SetEnvironmentVariableW(L"SXUTY_HOLD", nullptr);
  ASSERT_NE(nullptr, window);

  SendMessageW(window, WM_COMMAND, 920, 0);
  ASSERT_TRUE(utilities.WaitForLine([&](const std::string& l) { return l == "UtPrintNozzleTestPatternW " + printer + "|||"; }));
  SendMessageW(window, WM_COMMAND, 921, 0);  // dropped: the first call is held
  PostMessageW(window, WM_CLOSE, 0, 0);
  SetEvent(release.Get());
  EXPECT_TRUE(agent.WaitEnd());
  // Ending in the middle of the call would have cut it off before its
  // second line.
  EXPECT_EQ((std::vector<std::string>{"UtPrintNozzleTestPatternW " + printer + "|||", "UtPrintNozzleTestPatternW done"}),
            utilities.Lines());

  // The printer's semaphore held by someone else.
  utilities.Clear();
  stmtest::CTrayAgentProcess second;
  window = Run(second, driver);
  ASSERT_NE(nullptr, window);
  CScopedHandle semaphore(CreateSemaphoreW(nullptr, 1, 1, CUtyCall::SemaphoreName(driver.Printer()).c_str()));
  EXPECT_EQ(L"//server/Utility Printer", CUtyCall::SemaphoreName(L"\\\\server\\Utility Printer"));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore.Get(), 0));
  SendMessageW(window, WM_COMMAND, 922, 0);  // dropped
  ReleaseSemaphore(semaphore.Get(), 1, nullptr);
  SendMessageW(window, WM_COMMAND, 925, 0);  // " /U" without a number calls nothing
  // That call has ended once its worker gives the semaphore back; a call
  // sent before then would be dropped as "a utility call is running".
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore.Get(), 15000));
  ReleaseSemaphore(semaphore.Get(), 1, nullptr);
  SendMessageW(window, WM_COMMAND, 921, 0);
  ASSERT_TRUE(utilities.WaitForLine([&](const std::string& l) { return l == "UtCleanHeadW " + printer + "|||"; }));
  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(second.WaitEnd());
  EXPECT_EQ(std::vector<std::string>{"UtCleanHeadW " + printer + "|||"}, utilities.Lines());
}

}  // namespace
