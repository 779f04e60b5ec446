// Start-up of the tray agent and removal of its registrations (trayapp.h).
#include "tray/trayapp.h"

#include <commctrl.h>

#include "foundation/cmdline.h"
#include "foundation/cmdstart.h"
#include "foundation/drvaux.h"
#include "foundation/runentry.h"
#include "foundation/settings.h"
#include "foundation/simplelog.h"
#include "tray/printerwatch.h"

namespace {

// Waits that spread the agents of a logon over time: the registry of the
// entries is read at once by every agent of the user.
constexpr DWORD kMachineEntryWaitMs = 2000;
constexpr DWORD kStartWaitMs = 100;
constexpr DWORD kOtherAgentWaitMs = 1500;
constexpr DWORD kMaxRunDataChars = 255;

void LogFields(const CCmdLineInfo& info) {
  SimpleLogWriteText(L"cmdInfo.m_szPrinterName", info.m_szPrinterName.c_str());
  SimpleLogWriteText(L"cmdInfo.m_szDriverName", info.m_szDriverName.c_str());
  SimpleLogWriteText(L"cmdInfo.m_szPortName", info.m_szPortName.c_str());
  SimpleLogWriteText(L"cmdInfo.m_szModelID", info.m_szModelID.c_str());
  SimpleLogWriteNumber(L"cmdInfo.m_IconFrom", info.m_IconFrom);
  SimpleLogWriteNumber(L"cmdInfo.m_fRemove", info.m_fRemove);
  SimpleLogWriteNumber(L"cmdInfo.m_fIconInstall", info.m_fIconInstall);
}

}  // namespace

CTrayIconApp::~CTrayIconApp() { ExitInstance(); }

void CTrayIconApp::ExitInstance() {
  m_pMainFrame.reset();
  if (m_bDrvAuxBound) DrvAuxRelease();
  m_bDrvAuxBound = false;
}

int CTrayIconApp::InitInstance(const wchar_t* commandLine, HINSTANCE instance) {
  SimpleLogWriteText(L"CommandLine", commandLine != nullptr ? commandLine : L"");
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  CCmdLineInfo info(commandLine);
  if (!info.ParseCommandLine()) SimpleLogWriteText(L"can't read command file", info.m_szCmdFile.c_str());
  LogFields(info);

  // A printer deleted while no agent ran for it: its logon entry would start
  // an agent that can do nothing, at every logon. It goes as it would have
  // gone with a running agent.
  if (!info.m_szPrinterName.empty() && CheckPrinterPresence(info.m_szPrinterName) == PrinterPresence::kGone) {
    SimpleLogWriteText(L"printer deleted", info.m_szPrinterName.c_str());
    CMainFrame gone(instance);
    if (gone.SetPrinter(info.m_szPrinterName, info.m_szPortName, info.m_szDriverName, info.m_szModelID, false, false))
      gone.ChkDelPrn();
    return 0;
  }

  if (DrvAuxApplies()) {
    m_bDrvAuxBound = DrvAuxBindByDriver(info.m_szDriverName);
    if (!m_bDrvAuxBound) {
      SimpleLogWrite(L"can't bind the driver access module");
      return 0;
    }
  }
  if (!info.CompleteModelID()) {
    SimpleLogWrite(L"no model ID");
    return 0;
  }

  if (info.m_IconFrom == 2) {
    Sleep(kMachineEntryWaitMs);
  } else {
    Sleep(kStartWaitMs);
    if (!info.m_fRemove && FindWindowW(kTrayWindowClass, kTrayWindowTitle) != nullptr) Sleep(kOtherAgentWaitMs);
  }

  // Driver and port of a named printer come from the command line or the
  // spooler; a printer known by its port only needs the port.
  const bool known = info.m_szPrinterName.empty() ? !info.m_szPortName.empty() : info.CompletePrinterInfo() != 0;
  if (!known) {
    SimpleLogWrite(L"printer not known");
    return 0;
  }

  m_pMainFrame = std::make_unique<CMainFrame>(instance);
  if (!m_pMainFrame->Create() ||
      !m_pMainFrame->SetPrinter(info.m_szPrinterName, info.m_szPortName, info.m_szDriverName, info.m_szModelID,
                                info.m_fRemove != 0, info.m_fIconInstall != 0)) {
    return 0;
  }
  const int start = m_pMainFrame->StartUp();
  SimpleLogWriteNumber(L"StartUp", start);
  if (start == 1) {
    ShowWindow(m_pMainFrame->Hwnd(), SW_HIDE);
    UpdateWindow(m_pMainFrame->Hwnd());
    return 1;
  }
  if (start == -1) {
    // This printer should have no agent: nothing is to start it again.
    DeleteStartupReg(info.m_szPrinterName, info.m_szCmdFile);
    info.DeleteCmdFile(info.m_szCmdFile.c_str());
    m_pMainFrame->DisableIconReg();
  }
  m_pMainFrame->DestroyWindow();
  return 0;
}

int CTrayIconApp::Run() {
  MSG msg = {};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 0;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void CTrayIconApp::DeleteStartupReg(const std::wstring& printerName, const std::wstring& commandFile) {
  const std::wstring self = OwnProgramPath();
  CRegistryKey run;
  if (!run.Open(HKEY_CURRENT_USER, kRunKeyPath, kRegFullAccess)) return;
  if (!printerName.empty()) {
    DeleteTrayRunValue(printerName, self);
    return;
  }
  if (commandFile.empty()) return;
  // The entry of a port-only printer is found by its command file. Values
  // too long to be ours or not text are passed over, not taken as the end.
  for (DWORD index = 0;; ++index) {
    wchar_t name[kMaxRunDataChars + 1] = {};
    wchar_t data[kMaxRunDataChars + 1] = {};
    DWORD nameChars = kMaxRunDataChars + 1;
    DWORD dataBytes = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result = RegEnumValueW(run.Handle(), index, name, &nameChars, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &dataBytes);
    if (result == ERROR_NO_MORE_ITEMS) return;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    const std::wstring text(data);
    if (text.find(commandFile) == std::wstring::npos || !StartsTrayAgent(text, self)) continue;
    run.DeleteValue(name);
    return;
  }
}
