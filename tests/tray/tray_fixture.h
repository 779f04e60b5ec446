// Helpers of the tray agent tests: start agents on the test desktop and see
// what its taskbar shows (printers: tests/support/tray_driver.h).
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/gui_harness.h"
#include "tests/support/tray_agent.h"
#include "tests/support/tray_driver.h"

namespace traytest {

using stmtest::BuildFile;
using stmtest::CScopedMachineKey;
using stmtest::CTrayDriver;
using DriverSetup = stmtest::TrayDriverSetup;

// Starts this build's agent on the test desktop with a command file.
bool StartAgent(stmtest::CTrayAgentProcess& agent, const std::wstring& commandFile, bool suspended = false);

// The icons 700 + index of a library of the build, 16 x 16.
HICON LoadTrayIcon(const wchar_t* library, int index);

// Which of the icons the test desktop's taskbar shows at its right end:
// the index into icons, or -1 when none of them is there. The taskbar's
// picture goes to shot when given.
int ShownTrayIcon(const std::vector<HICON>& icons, stmtest::gui::CCapture* shot = nullptr);

// How many times the taskbar of the test desktop shows the icon.
int CountShownTrayIcons(HICON icon);

// The agent's window once the agent is up: its window exists and the
// taskbar shows one of the bitmap library's icons. Null after 20 s.
HWND WaitReady(const stmtest::CTrayAgentProcess& agent);

// A window of the process with that class ("#32770" for a message box) on
// the calling thread's desktop; null when none.
HWND WindowOfProcess(DWORD pid, const wchar_t* className);

}  // namespace traytest
