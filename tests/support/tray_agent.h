// Tray agents (traylet.exe) as tests run and watch them.
//
//   stmtest::CTrayAgentProcess agent;
//   ASSERT_TRUE(agent.Start(L"/FU \"" + file + L"\"", stmtest::gui::TestDesktopName()));
//   HWND window = agent.WaitWindow();           // its "TrayIconWClass" window
//   PostMessageW(window, WM_CLOSE, 0, 0);
//   EXPECT_TRUE(agent.WaitEnd());
//
// Windows are looked for on the calling thread's desktop: a test that starts
// an agent on its test desktop enters that desktop first.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "tests/support/wait_until.h"

namespace stmtest {

// The window of the printer's running agent, as the map file of the
// printer's driver records it; null when no live agent is registered.
HWND RunningTrayAgent(const std::wstring& printer, const std::wstring& port = std::wstring());

class CTrayAgentProcess {
 public:
  CTrayAgentProcess() = default;
  // Ends a process still running: WM_CLOSE, then, after 10 s, termination.
  ~CTrayAgentProcess();
  CTrayAgentProcess(const CTrayAgentProcess&) = delete;
  CTrayAgentProcess& operator=(const CTrayAgentProcess&) = delete;

  // Starts the program (traylet.exe of the build when empty) with the
  // command line "PROGRAM" + arguments, on the desktop given (empty: the
  // caller's process desktop).
  bool Start(const std::wstring& arguments, const std::wstring& desktop = std::wstring(), bool suspended = false,
             const std::wstring& program = std::wstring());
  // Starts a whole command line the way the logon does: no separate program
  // name, so the system finds the program in the text.
  bool StartAsAtLogon(const std::wstring& commandLine, const std::wstring& desktop = std::wstring());
  void Resume();

  // The process's agent window once it exists; null after limitMs.
  HWND WaitWindow(DWORD limitMs = 20000) const;
  bool WaitEnd(DWORD limitMs = 20000) const;
  bool Running() const;
  DWORD Pid() const { return m_pid; }
  HANDLE Process() const { return m_process; }

 private:
  bool Launch(const wchar_t* program, std::wstring commandLine, const std::wstring& desktop, bool suspended);

  HANDLE m_process = nullptr;
  HANDLE m_thread = nullptr;
  DWORD m_pid = 0;
};

// The agent window of a process on the calling thread's desktop; null when none.
HWND TrayAgentWindowOf(DWORD pid);

}  // namespace stmtest
