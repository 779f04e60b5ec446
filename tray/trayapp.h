// The tray agent program: one process per printer and user, started by the
// printer's logon entry or by the core library with a command line that
// names the printer (usually through a command file).
//
//   CTrayIconApp app;
//   if (app.InitInstance(GetCommandLineW(), instance)) code = app.Run();
//   app.ExitInstance();
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "tray/mainframe.h"

class CTrayIconApp {
 public:
  CTrayIconApp() = default;
  ~CTrayIconApp();
  CTrayIconApp(const CTrayIconApp&) = delete;
  CTrayIconApp& operator=(const CTrayIconApp&) = delete;

  // Non-zero when the message loop is to run.
  int InitInstance(const wchar_t* commandLine, HINSTANCE instance);
  // The message loop; its quit code.
  int Run();
  // Releases the driver access module.
  void ExitInstance();

  // Removes the printer's logon entry: the value of the printer's name, or
  // for a printer known by its port only, the first entry that starts the
  // agent with this command file.
  static void DeleteStartupReg(const std::wstring& printerName, const std::wstring& commandFile);

 private:
  std::unique_ptr<CMainFrame> m_pMainFrame;
  bool m_bDrvAuxBound = false;
};
