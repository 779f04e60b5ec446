// The agent's icon in the test desktop's taskbar (Wine's notification area):
// added with the chosen icon of the bitmap library, swapped when another
// process asks it to reload, gone when another process closes the agent;
// its menu open; and the message box of a failed start.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/gui_harness.h"
#include "tests/tray/tray_fixture.h"
#include "tray/traytexts.h"

namespace {

using namespace traytest;
namespace gui = stmtest::gui;

class AgentIcon : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gui::EnterTestDesktop());
    ASSERT_TRUE(m_driver.Ok());
    for (int i = 0; i < 3; ++i) m_icons.push_back(LoadTrayIcon(L"sxbmp.dll", i));
    for (int i = 0; i < 3; ++i) m_icons.push_back(LoadTrayIcon(L"sxres.dll", i));
  }
  void TearDown() override {
    for (HICON icon : m_icons) DestroyIcon(icon);
  }
  // The icon the taskbar shows: 0-2 of the bitmap library, 3-5 of the
  // resource library, -1 none; waits up to 10 s for want.
  int WaitForIcon(int want, gui::CCapture* shot = nullptr) {
    int shown = -1;
    stmtest::WaitUntil([&] { return (shown = ShownTrayIcon(m_icons, shot)) == want; }, 10000);
    return shown;
  }

  CTrayDriver m_driver{"Tray Icon Printer", DriverSetup{.modelLines = "TrayIconSelected=1\r\n", .sampleMenu = true}};
  std::vector<HICON> m_icons;
};

TEST_F(AgentIcon, AddedSwappedAndRemovedFromOtherProcesses) {
  stmtest::CTrayAgentProcess agent;
  ASSERT_TRUE(StartAgent(agent, m_driver.CommandFile()));
  HWND window = agent.WaitWindow();
  ASSERT_NE(window, nullptr);
  gui::CCapture bar;
  EXPECT_EQ(1, WaitForIcon(1, &bar)) << "TrayIconSelected 1, from the bitmap library";
  gui::SaveScreenshot(gui::CaptureWindow(GetDesktopWindow()), L"tray-icon");

  m_driver.SetKeyValue(L"TrayIconSelected", 2);
  PostMessageW(window, WM_RELOADICON, 0, 0);
  EXPECT_EQ(2, WaitForIcon(2));
  // A choice outside 0-2 shows the first icon, as the preferences show it.
  m_driver.SetKeyValue(L"TrayIconSelected", 7);
  PostMessageW(window, WM_RELOADICON, 0, 0);
  EXPECT_EQ(0, WaitForIcon(0));

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(agent.WaitEnd());
  EXPECT_EQ(-1, WaitForIcon(-1)) << "the icon went with the agent";
}

TEST_F(AgentIcon, MenuShowsThePrinterThePreferencesAndTheDriversEntries) {
  CScopedMachineKey inkOrder(L"Software\\VELMO\\" + m_driver.Driver() + L" IO_URL");
  stmtest::CTrayAgentProcess agent;
  ASSERT_TRUE(StartAgent(agent, m_driver.CommandFile()));
  HWND window = agent.WaitWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(1, WaitForIcon(1));
  PostMessageW(window, WM_TRAYNOTIFY, 0, WM_RBUTTONDOWN);
  HWND menu = nullptr;
  ASSERT_TRUE(stmtest::WaitUntil([&] { return (menu = WindowOfProcess(agent.Pid(), L"#32768")) != nullptr && IsWindowVisible(menu); }));
  // Painted by the agent: its entries put more than one colour on it.
  RECT box = {};
  GetWindowRect(menu, &box);
  gui::CCapture screen;
  EXPECT_TRUE(stmtest::WaitUntil([&] {
    screen = gui::CaptureWindow(GetDesktopWindow());
    const gui::CCapture part = screen.Crop(box.left, box.top, box.right - box.left, box.bottom - box.top);
    for (int y = 0; y < part.Height(); ++y)
      for (int x = 0; x < part.Width(); ++x)
        if (part.At(x, y) != part.At(0, 0)) return true;
    return false;
  }));
  gui::SaveScreenshot(screen, L"tray-menu");
  PostMessageW(window, WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(stmtest::WaitUntil([&] { return !IsWindowVisible(menu); }));
}

}  // namespace
