// Start-up of traylet.exe: one agent per printer however many start, the
// causes that remove a printer's registrations, the logon entry started as
// the logon does it, and the quiet ends.
#include <windows.h>

#include <gtest/gtest.h>

#include "foundation/runentry.h"
#include "tests/support/gui_harness.h"
#include "tests/support/scratch_dir.h"
#include "tests/tray/tray_fixture.h"
#include "tray/traytexts.h"

namespace {

using namespace traytest;
namespace gui = stmtest::gui;

constexpr DWORD kMissing = 0xDEADBEEF;

class AgentStart : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gui::EnterTestDesktop()); }
};

// Started together, two agents of one printer leave one running agent with
// one icon; a later start only has it reload its icon; /R closes it.
TEST_F(AgentStart, OneAgentPerPrinter) {
  CTrayDriver driver("Tray Twin Printer");
  ASSERT_TRUE(driver.Ok());
  std::vector<HICON> icons = {LoadTrayIcon(L"sxbmp.dll", 0), LoadTrayIcon(L"sxbmp.dll", 1),
                              LoadTrayIcon(L"sxbmp.dll", 2)};
  stmtest::CTrayAgentProcess first, second;
  ASSERT_TRUE(StartAgent(first, driver.CommandFile(), true));
  ASSERT_TRUE(StartAgent(second, driver.CommandFile(), true));
  first.Resume();
  second.Resume();
  // One of them ends; the other keeps the printer's slot and its window.
  HANDLE both[] = {first.Process(), second.Process()};
  ASSERT_NE(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, FALSE, 20000));
  stmtest::CTrayAgentProcess& running = first.Running() ? first : second;
  ASSERT_TRUE(running.Running());
  HWND window = running.WaitWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(stmtest::WaitUntil([&] { return stmtest::RunningTrayAgent(driver.Printer()) == window; }));
  EXPECT_TRUE(stmtest::WaitUntil([&] { return ShownTrayIcon(icons) == 0; }));
  EXPECT_EQ(1, CountShownTrayIcons(icons[0])) << "one icon";

  driver.SetKeyValue(L"TrayIconSelected", 2);
  stmtest::CTrayAgentProcess later;
  ASSERT_TRUE(StartAgent(later, driver.CommandFile()));
  EXPECT_TRUE(later.WaitEnd());
  EXPECT_TRUE(stmtest::WaitUntil([&] { return ShownTrayIcon(icons) == 2; })) << "reloaded";
  EXPECT_EQ(window, stmtest::RunningTrayAgent(driver.Printer())) << "the early end left the slot alone";

  stmtest::CTrayAgentProcess remove;
  ASSERT_TRUE(StartAgent(remove, driver.CommandFile(true)));
  EXPECT_TRUE(remove.WaitEnd());
  EXPECT_TRUE(running.WaitEnd()) << "/R closes the running agent";
  EXPECT_EQ(nullptr, stmtest::RunningTrayAgent(driver.Printer()));
  for (HICON icon : icons) DestroyIcon(icon);
}

// Each cause of "this printer should have no agent" removes the logon entry
// and its command file and switches the icon off in the monitoring key.
TEST_F(AgentStart, CausesThatRemoveTheRegistrations) {
  struct Case {
    const char* label;
    DriverSetup setup;
    DWORD enableInKey;
    bool masked;
  };
  Case cases[] = {
      {"TrayIconEnable 0", DriverSetup{}, 0, false},
      {"status monitoring off for the printer", DriverSetup{}, 1, true},
      {"no model data file", DriverSetup{.noModelFile = true}, 1, false},
      {"no resource library", DriverSetup{.resDll = "sxmissing.dll"}, 1, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CTrayDriver driver("Tray Removal " + std::to_string(++n), c.setup);
    ASSERT_TRUE(driver.Ok());
    driver.SetKeyValue(L"TrayIconEnable", c.enableInKey);
    if (c.masked) driver.SetStmSetting(1);
    const std::wstring entry = driver.Register();
    const std::wstring file = RunValueCmdFile(entry);
    ASSERT_TRUE(stmtest::FileExists(file));

    stmtest::CTrayAgentProcess agent;
    ASSERT_TRUE(agent.StartAsAtLogon(entry, gui::TestDesktopName()));
    if (c.setup.resDll != "sxres.dll") {
      HWND box = nullptr;
      ASSERT_TRUE(stmtest::WaitUntil([&] { return (box = WindowOfProcess(agent.Pid(), L"#32770")) != nullptr; }));
      EXPECT_TRUE(stmtest::WaitUntil([&] { return IsWindowVisible(box) != FALSE; }));
      wchar_t caption[64] = {};
      GetWindowTextW(box, caption, 64);
      EXPECT_STREQ(kMsgCaption, caption);
      ASSERT_TRUE(gui::WaitPainted(box));
      EXPECT_TRUE(gui::SaveScreenshot(gui::CaptureWindow(box), L"tray-failure-box"));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    ASSERT_TRUE(agent.WaitEnd());
    EXPECT_EQ(L"", driver.RunValue());
    EXPECT_FALSE(stmtest::FileExists(file));
    EXPECT_EQ(0u, driver.KeyValue(L"TrayIconEnable"));
  }
}

// The logon runs the entry's text as it stands: with the agent in a folder
// whose name has blanks, the quoted path still starts it, and the entry's
// command file stays for the next logon.
TEST_F(AgentStart, LogonEntryStartsTheAgentFromAFolderWithBlanks) {
  stmtest::ScratchDir dir(L"trt");
  const std::wstring folder = dir.Path() + L"\\Tray Agent Folder";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring agentPath = folder + L"\\traylet.exe";
  ASSERT_TRUE(CopyFileW(BuildFile(L"traylet.exe").c_str(), agentPath.c_str(), FALSE));
  {
    DriverSetup setup;
    setup.agentProgram = agentPath;
    CTrayDriver driver("Tray Logon Printer", setup);
    ASSERT_TRUE(driver.Ok());
    const std::wstring entry = driver.Register();
    ASSERT_EQ(L"\"" + agentPath + L"\"", entry.substr(0, agentPath.size() + 2));

    stmtest::CTrayAgentProcess agent;
    ASSERT_TRUE(agent.StartAsAtLogon(entry, gui::TestDesktopName()));
    HWND window = agent.WaitWindow();
    ASSERT_NE(window, nullptr);
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    QueryFullProcessImageNameW(agent.Process(), 0, image, &size);
    EXPECT_EQ(0, _wcsicmp(agentPath.c_str(), image)) << image;
    EXPECT_TRUE(stmtest::FileExists(RunValueCmdFile(entry))) << "a logon entry's file stays";
    PostMessageW(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(agent.WaitEnd());
    EXPECT_EQ(entry, driver.RunValue());
  }
  DeleteFileW(agentPath.c_str());
  RemoveDirectoryW(folder.c_str());
}

// Failures that do not concern the printer's registrations end quietly: a
// resource library without the menu.
TEST_F(AgentStart, NoMenuEndsQuietly) {
  CTrayDriver driver("Tray No Menu", DriverSetup{.resDll = "sxbmp.dll"});
  ASSERT_TRUE(driver.Ok());
  const std::wstring entry = driver.Register();
  stmtest::CTrayAgentProcess agent;
  ASSERT_TRUE(agent.StartAsAtLogon(entry, gui::TestDesktopName()));
  ASSERT_TRUE(agent.WaitEnd());
  EXPECT_EQ(entry, driver.RunValue());
  EXPECT_TRUE(stmtest::FileExists(RunValueCmdFile(entry)));
  EXPECT_EQ(1u, driver.KeyValue(L"TrayIconEnable"));
  HICON icon = LoadTrayIcon(L"sxbmp.dll", 0);
  EXPECT_EQ(0, CountShownTrayIcons(icon)) << "the icon added before is gone again";
  DestroyIcon(icon);
}

}  // namespace
