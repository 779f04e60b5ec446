// Switching the shared-printer monitoring agent, with the small wait dialog
// (template 111) that shows while it happens. The agent is switched through
// the driver's agent control library when the driver names one (driver
// setting SAgentType, library SAgentControlDll), else through the
// bidirectional library's set-up program qvapiset.exe.
//
//   CWaitDlg wait(ownerWindow, resources, printer, driver, 1);   // 1 on, 0 off
//   if (CWaitDlg::HasTemplate(resources)) wait.DoModal();   // switches, waits for the completion
//   else started = wait.SetSAgentEx(1);                     // no window: at once
//
// The dialog ends when the switch reports back (WM_USER + 10 from the
// set-up program, WM_USER + 11 from the library's worker) or after ten
// seconds. An agent operation still running then is left to finish on its
// own: nothing waits for it (see agentkeeper.h).
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "core/comm/sagentlib.h"
#include "core/statuswindow/dialogbase.h"

inline constexpr UINT kWmQvApiSetup = WM_USER + 10;    // from qvapiset.exe
inline constexpr UINT kWmAgentControl = WM_USER + 11;  // wParam operation, lParam result
inline constexpr DWORD kWaitTimeoutMs = 10000;

class CWaitDlg : public CDialogBase {
 public:
  // Binds the agent control library of the driver (when it has a usable
  // one) for the switch to `mode`.
  CWaitDlg(HWND owner, HINSTANCE resources, const std::wstring& printer, const std::wstring& driver, int mode);
  ~CWaitDlg() override;

  // Whether the resource library has the wait dialog.
  static bool HasTemplate(HINSTANCE resources);

  // Starts the switch: mode 1 on, 0 off. With the library: 1 when the
  // operation runs on the worker (the dialog's window gets WM_USER + 11),
  // 0 when it ran at once (no window) or could not start. Without it: the
  // set-up program (modes 1 and 0 only), 1 when it was started.
  int SetSAgentEx(int mode);

  bool HasAgentLibrary() const { return m_agent != nullptr; }
  // SetSAgentEx reported a start.
  bool Started() const { return m_started; }

  static constexpr UINT_PTR kStartTimer = 1;
  static constexpr UINT_PTR kTimeoutTimer = 10;

 protected:
  BOOL OnInitDialog() override;
  INT_PTR DialogProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id);
  void OnQVAPISetupMessage(WPARAM wParam, LPARAM lParam);
  void OnAgentControlMessage(WPARAM wParam, LPARAM lParam);

 private:
  int StartSetupProgram(int mode);

  std::shared_ptr<CSAgentLibrary> m_agent;
  std::wstring m_printer;
  std::wstring m_driver;
  int m_mode;
  bool m_started = false;
};

// Starts qvapiset.exe (HKLM Software\VELMO\QVAPIInfo, InstallDir) to switch
// the agent on or off, reporting to `notify` with WM_USER + 10. True when
// it was started.
bool StartQvApiSetup(HWND notify, bool on);
