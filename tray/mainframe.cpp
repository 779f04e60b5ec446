// The agent window: start-up, single instance, settings and shutdown
// (mainframe.h).
#include "tray/mainframe.h"

#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/mapfile.h"
#include "foundation/modelfiles.h"
#include "foundation/monitorkey.h"
#include "foundation/safeload.h"
#include "foundation/settings.h"
#include "foundation/simplelog.h"
#include "tray/printerwatch.h"

CMainFrame::CMainFrame(HINSTANCE instance) : m_hInstance(instance) {}

// User data is cleared before the window is destroyed, so WindowProc finds no frame and the
// WM_DESTROY sent during destruction does not reach OnDestroy of an object that is being
// destroyed.
CMainFrame::~CMainFrame() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
    ::DestroyWindow(m_hWnd);
  }
}

bool CMainFrame::Create() {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_BYTEALIGNWINDOW;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = m_hInstance;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(1));
  wc.lpszClassName = kTrayWindowClass;
  // An already registered class is accepted, so a second frame in the same process can still
  // create its window.
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    SimpleLogWriteNumber(L"RegisterClass error", static_cast<int>(GetLastError()));
    return false;
  }
  // this is passed as the creation parameter, and WindowProc stores it in the window's user data
  // at WM_NCCREATE.
  m_hWnd = CreateWindowExW(0, kTrayWindowClass, kTrayWindowTitle, WS_MINIMIZE | WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, m_hInstance, this);
  if (m_hWnd == nullptr) SimpleLogWriteNumber(L"CreateWindow error", static_cast<int>(GetLastError()));
  return m_hWnd != nullptr;
}

bool CMainFrame::SetPrinter(const std::wstring& printer, const std::wstring& port, const std::wstring& driver,
                            const std::wstring& model, bool remove, bool iconInstall) {
  // All four names are checked before any is stored, so a failure leaves the frame's names
  // unchanged.
  if (!FitsFixedText(printer) || !FitsFixedText(port) || !FitsFixedText(driver) || !FitsFixedText(model)) {
    SimpleLogWrite(L"a name does not fit");
    return false;
  }
  m_szPrinterName = printer;
  m_szPortName = port;
  m_szDriverName = driver;
  m_szModelID = model;
  m_fRemove = remove;
  m_fIconInstall = iconInstall;
  return true;
}

int CMainFrame::StartUp() {
  CTraceScope trace(L"CMainFrame::StartUp");
  // DuplicationChk must come first, because it registers this window in the map slot; a 0 from it
  // means another agent already holds the printer or the check failed.
  if (DuplicationChk() == 0) return 0;
  if (m_fRemove) {
    // A start with /R only closes a running agent; there was none.
    ReleaseMapPrinter(m_hMapFile.Get(), m_szPrinterName.c_str(), m_szPortName.c_str(), kMapTrayAgent);
    m_hMapFile.Reset();
    return 0;
  }
  if (!m_szPrinterName.empty()) {
    const PrinterPresence presence = CheckPrinterPresence(m_szPrinterName);
    if (presence == PrinterPresence::kMasked || presence == PrinterPresence::kGone) {
      SimpleLogWrite(L"Stm is invalid.");
      return -1;
    }
    if (presence == PrinterPresence::kUnreachable) {
      // The spooler may not be up yet at logon: end, but keep the entries.
      SimpleLogWrite(L"printer not reachable");
      return 0;
    }
  }
  m_szDataFile = GetModelDataFile(m_szDriverName, m_szModelID, m_szPrinterName);
  if (m_szDataFile.empty() || !FitsFixedText(m_szDataFile)) {
    SimpleLogWrite(L"no model data file");
    return -1;
  }
  // LoadRegSet must run before LoadResDll, since it fills m_szResDllPath. It fails when the icon
  // is disabled, and the -1 then has the caller remove the printer's start-up entries.
  if (!LoadRegSet() || !LoadResDll(m_szResDllPath)) return -1;
  if (!UpdateTrayIcon(m_TrayIconSelected, true)) {
    SimpleLogWrite(L"Shell_NotifyIcon failed");
    return 0;
  }
  m_hMenu.Reset(LoadMenuW(m_hResDll.Get(), MAKEINTRESOURCEW(kTrayMenuResource)));
  HMENU popup = PopupMenu();
  if (popup == nullptr) {
    SimpleLogWrite(L"no menu 801");
    return 0;
  }
  // The popup's first entry is relabelled with the printer name, or the port name for a port-only
  // printer, and made the default item.
  ModifyMenuW(popup, 0, MF_BYPOSITION | MF_STRING, kCmdStatus, PrinterKey().c_str());
  SetMenuDefaultItem(popup, kCmdStatus, FALSE);
  AddExMenu(popup);
  // Icons, bitmaps and texts were copied; the libraries are not needed any more.
  ReleaseLibraries();

  // TrayIconEndTime becomes the timer period in milliseconds; 0 or a missing value leaves no
  // printer check timer.
  m_dwPrnChkTime = GetPrivateProfileIntW(m_szModelID.c_str(), L"TrayIconEndTime", 0, m_szDataFile.c_str());
  if (m_dwPrnChkTime != 0) m_nPrnChkTimer = SetTimer(m_hWnd, kTimerPrinterCheck, m_dwPrnChkTime, nullptr);
  m_nMaskTimer = SetTimer(m_hWnd, kTimerMaskCheck, kMaskCheckPeriodMs, nullptr);
  return 1;
}

int CMainFrame::DuplicationChk() {
  CTraceScope trace(L"CMainFrame::DuplicationChk");
  HWND other = nullptr;
  HANDLE map = nullptr;
  // The window exists already, so it is registered under the map's lock in
  // the same step that finds no other agent: no window of -1 that a second
  // agent could take over.
  const int result = mapfile::MultiExecuteCheck(GetMapFileName(m_szPrinterName.c_str()), m_szPrinterName.c_str(),
                                                m_szPortName.c_str(), kMapTrayAgent, m_hWnd, &other, &map);
  m_hMapFile.Reset(map);
  SimpleLogWriteNumber(L"MultiExecuteCheck", result);
  switch (result) {
    case 0:
      return 1;  // registered; without a section the agent runs unguarded
    case 1:
      // Another agent already runs for this printer. A removing start asks it to close, and any
      // other start asks it to reload its icon, passing this frame's current icon selection.
      PostMessageW(other, m_fRemove ? WM_CLOSE : WM_RELOADICON, 0, static_cast<LPARAM>(m_TrayIconSelected));
      // The handle is closed without releasing the slot, which belongs to the running agent, so
      // DestroyWindow later leaves that slot alone.
      m_hMapFile.Reset();
      return 0;
    default:
      MessageBoxW(nullptr, kMsgNoMemory, kMsgCaption, MB_OK);
      m_hMapFile.Reset();
      return 0;
  }
}

bool CMainFrame::LoadRegSet() {
  CTraceScope trace(L"CMainFrame::LoadRegSet");
  wchar_t path[kMaxText] = {};
  const CPrinterIdentity who{m_szPrinterName.c_str(), m_szDriverName.c_str(), m_szPortName.c_str(),
                             m_szModelID.c_str(), m_szDataFile.c_str()};
  GetPrinterMonitorKey(who, path, kMaxText, nullptr);
  m_szRegKey = path;
  CRegistryKey key;
  DWORD enable = 0;
  if (!m_szRegKey.empty() && key.Open(HKEY_CURRENT_USER, m_szRegKey.c_str())) {
    // Values under the printer's monitoring key in HKCU take precedence. Without that key, both
    // values come from the model ID's section of the model data file, and each is 0 when absent.
    m_TrayIconSelected = key.ReadDword(L"TrayIconSelected", 0);
    enable = key.ReadDword(L"TrayIconEnable", 0);
  } else {
    m_TrayIconSelected =
        GetPrivateProfileIntW(m_szModelID.c_str(), L"TrayIconSelected", 0, m_szDataFile.c_str());
    enable = GetPrivateProfileIntW(m_szModelID.c_str(), L"TrayIconEnable", 0, m_szDataFile.c_str());
  }
  // A selection of kTrayIconCount or more falls back to 0.
  if (m_TrayIconSelected >= kTrayIconCount) m_TrayIconSelected = 0;
  SimpleLogWriteNumber(L"TrayIconEnable", static_cast<int>(enable));
  // A disabled icon stops start-up before any library path is looked up.
  if (enable == 0) return false;
  m_szResDllPath = GetResourceLibraryPath(m_szDriverName, m_szModelID, m_szPrinterName);
  return true;
}

bool CMainFrame::LoadResDll(const std::wstring& path) {
  CTraceScope trace(L"CMainFrame::LoadResDll");
  m_hResDll.Reset(path.empty() ? nullptr : LoadModuleSafely(path));
  if (!m_hResDll) {
    SimpleLogWriteText(L"can't load", path.c_str());
    ShowMessage(kMsgNoFile);
    return false;
  }
  const std::wstring bitmaps = GetBitmapLibraryPath(m_szDriverName, m_szModelID, m_szPrinterName);
  m_hBmpDll.Reset(bitmaps.empty() ? nullptr : LoadModuleSafely(bitmaps));
  // The separate bitmap library is optional; without it, bitmaps are taken from the resource
  // library.
  m_hBitmapSource = m_hBmpDll ? m_hBmpDll.Get() : m_hResDll.Get();
  return true;
}

void CMainFrame::ReleaseLibraries() {
  // The borrowed handle is cleared first, so it never names a module that has been freed.
  m_hBitmapSource = nullptr;
  m_hBmpDll.Reset();
  m_hResDll.Reset();
}

void CMainFrame::DisableIconReg() {
  CTraceScope trace(L"CMainFrame::DisableIconReg");
  wchar_t path[kMaxText] = {};
  // The second argument is true for a printer known by its port only; nothing is written unless
  // the printer's target key is found.
  if (GetTargetPrnKey(PrinterKey().c_str(), m_szPrinterName.empty(), path, kMaxText) != kTargetFound) return;
  CRegistryKey key;
  if (key.Open(HKEY_CURRENT_USER, path, KEY_SET_VALUE)) key.WriteDword(L"TrayIconEnable", 0);
}

void CMainFrame::DestroyWindow() {
  CTraceScope trace(L"CMainFrame::DestroyWindow");
  // Every timer, handle and flag is cleared as it is released, so a repeated call releases nothing
  // twice.
  if (m_nMaskTimer != 0) KillTimer(m_hWnd, kTimerMaskCheck);
  m_nMaskTimer = 0;
  // Only a slot of our own: after an early end the handle is closed already
  // and the slot belongs to the running agent.
  if (m_hMapFile) {
    ReleaseMapPrinter(m_hMapFile.Get(), m_szPrinterName.c_str(), m_szPortName.c_str(), kMapTrayAgent);
    m_hMapFile.Reset();
  }
  if (m_fIconAdded) {
    Shell_NotifyIconW(NIM_DELETE, &m_nid);
    m_fIconAdded = false;
  }
  m_hMenu.Reset();
  if (m_nPrnChkTimer != 0) KillTimer(m_hWnd, kTimerPrinterCheck);
  m_nPrnChkTimer = 0;
  // On the way out, a deleted printer's registrations are removed; ChkDelPrn does nothing for a
  // port-only printer.
  if (!m_szPrinterName.empty() || !m_szPortName.empty()) ChkDelPrn();
}

std::wstring CMainFrame::DriverSetting(const std::wstring& subKey, const std::wstring& valueName) const {
  // For driver D and subKey S the key is kDriverSettingsKey + D + "\S". Without a printer name the
  // value is read through the driver, otherwise through the printer. A value too long for the
  // fixed texts comes back empty.
  std::wstring key = kDriverSettingsKey + m_szDriverName;
  if (!subKey.empty()) key += L"\\" + subKey;
  const std::wstring value = m_szPrinterName.empty()
                                 ? GetPrivateRegStringByDriver(key, valueName, m_szDriverName)
                                 : GetPrivateRegString(key, valueName, m_szPrinterName);
  return FitsFixedText(value) ? value : std::wstring();
}

void CMainFrame::ShowMessage(const wchar_t* text) const { MessageBoxW(nullptr, text, kMsgCaption, MB_OK); }

LRESULT CALLBACK CMainFrame::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* frame = reinterpret_cast<CMainFrame*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // m_hWnd is set only when CreateWindowExW returns, so messages sent during creation go to
  // DefWindowProcW alone. After OnMessage, every message also goes to DefWindowProcW, and
  // OnMessage's result is not used.
  if (frame != nullptr && frame->m_hWnd == hwnd) frame->OnMessage(message, wParam, lParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CMainFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
      OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      break;
    case WM_MEASUREITEM:
      OnMeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      break;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      // Commands from kCmdDriverFirst to kCmdUniAuxLast, the driver-defined entries among them, go
      // to OnUniAux; other ids are ignored.
      if (id == kCmdStatus) OnStatus();
      else if (id == kCmdPreferences) OnPreferences();
      else if (id >= kCmdDriverFirst && id <= kCmdUniAuxLast) OnUniAux(id);
      break;
    }
    case WM_TIMER:
      OnTimer(wParam);
      break;
    case WM_TRAYNOTIFY:
      OnTrayNotify(lParam);
      break;
    case WM_RELOADICON:
      OnReloadIcon();
      break;
    case WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return 0;
}

void CMainFrame::OnDestroy() {
  CTraceScope trace(L"CMainFrame::OnDestroy");
  // Never end in the middle of a utility call.
  m_UtyCall.WaitForCalls();
  // The clean-up runs only after the wait. PostQuitMessage(0) then ends CTrayIconApp::Run with
  // code 0.
  DestroyWindow();
  PostQuitMessage(0);
}
