// The notification-area icon, its callback and the two fixed actions
// (mainframe.h).
#include <cwchar>

#include "foundation/cmdcatalogue.h"
#include "foundation/cmdstart.h"
#include "foundation/datreader.h"
#include "foundation/diaglog.h"
#include "foundation/drvfiles.h"
#include "foundation/settings.h"
#include "foundation/simplelog.h"
#include "tray/mainframe.h"

namespace {

// The tooltip must fit the notify record's 128 characters with its zero.
constexpr size_t kMaxTipChars = 127;

// GetKeyState sets the high bit while the key is held down; the low bit, which records toggle
// state, is ignored.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

// Shows the printer key as the tooltip with icon number selection (0 to 2, so 2 loads resource
// 702). With add true it loads all three icons and builds the notify record. With add false it
// reuses that record to change only the icon and the tip. A tooltip longer than 127 characters
// fails the call instead of being cut short.
bool CMainFrame::UpdateTrayIcon(DWORD selection, bool add) {
  CTraceScope trace(L"CMainFrame::UpdateTrayIcon");
  const std::wstring& tip = PrinterKey();
  if (tip.size() > kMaxTipChars || selection >= kTrayIconCount) return false;
  if (add) {
    for (DWORD i = 0; i < kTrayIconCount; ++i) {
      m_hIcons[i].Reset(static_cast<HICON>(
          LoadImageW(m_hBitmapSource, MAKEINTRESOURCEW(kTrayIconFirst + i), IMAGE_ICON, 16, 16, 0)));
    }
    // Only an add starts a fresh record; a modify must keep the same window and id so the shell
    // finds the icon it already shows.
    m_nid = {};
    m_nid.cbSize = sizeof m_nid;
    m_nid.hWnd = m_hWnd;
    m_nid.uID = 0;
    m_nid.uCallbackMessage = WM_TRAYNOTIFY;
  }
  m_nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  wcsncpy(m_nid.szTip, tip.c_str(), kMaxTipChars);
  m_nid.szTip[kMaxTipChars] = L'\0';
  m_nid.hIcon = m_hIcons[selection].Get();
  const BOOL done = Shell_NotifyIconW(add ? NIM_ADD : NIM_MODIFY, &m_nid);
  SimpleLogWriteNumber(add ? L"NIM_ADD" : L"NIM_MODIFY", done ? 1 : 0);
  if (!done) return false;
  // m_fIconAdded is set only once the shell has accepted the add; a failed attempt leaves it as it
  // was.
  if (add) m_fIconAdded = true;
  m_TrayIconSelected = selection;
  return true;
}

void CMainFrame::OnTrayNotify(LPARAM message) {
  if (message != WM_LBUTTONDBLCLK && message != WM_RBUTTONDOWN) return;
  // Both accepted clicks end the agent when m_fIconInstall is false and ChkDelPrn returns 0,
  // before any menu or status window opens.
  if (!m_fIconInstall && ChkDelPrn() == 0) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  if (message == WM_LBUTTONDBLCLK) {
    OnStatus();
    return;
  }
  // The window must be in the foreground before TrackPopupMenu, or the menu stays open when the
  // user clicks outside it.
  SetForegroundWindow(m_hWnd);
  SetFocus(m_hWnd);
  // Ctrl+Shift+Space held while right-clicking closes the agent without showing the menu.
  if (KeyDown(VK_CONTROL) && KeyDown(VK_SHIFT) && KeyDown(VK_SPACE)) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  HMENU popup = PopupMenu();
  if (popup == nullptr) return;
  POINT cursor = {};
  GetCursorPos(&cursor);
  HWND owner = GetAncestor(m_hWnd, GA_ROOT);
  DrawMenuBar(owner);
  // The owner is the root window, so the chosen command arrives there as WM_COMMAND.
  TrackPopupMenu(popup, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, owner, nullptr);
  // Lets the menu close when the user clicks elsewhere next time.
  PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

void CMainFrame::OnStatus() {
  // Status and preferences start the same program and differ only in the command text that
  // StartSTMExe writes.
  const std::wstring program = GetDriverFile(L"V_SRUN", L"statrun.exe", m_szDriverName, m_szPrinterName);
  if (program.empty() || !StartSTMExe(program, false)) ShowMessage(kMsgNoStatusWindow);
}

void CMainFrame::OnPreferences() {
  const std::wstring program = GetDriverFile(L"V_SRUN", L"statrun.exe", m_szDriverName, m_szPrinterName);
  if (program.empty() || !StartSTMExe(program, true)) ShowMessage(kMsgNoPreferences);
}

// The stored port is kept whenever the lookup fails, returns an empty port or returns one that
// does not fit the fixed text.
void CMainFrame::RefreshPortName() {
  std::wstring driver, port;
  if (!m_szPrinterName.empty() && GetPrinterDriverAndPort(m_szPrinterName, driver, port) && !port.empty() &&
      FitsFixedText(port)) {
    m_szPortName = port;
  }
}

int CMainFrame::StartSTMExe(const std::wstring& program, bool preferences) {
  CTraceScope trace(L"CMainFrame::StartSTMExe");
  // The port is refreshed first so the command file carries the printer's current port.
  RefreshPortName();
  const std::wstring text = preferences ? CmdTextTrayPreferences(m_szPrinterName, m_szPortName, m_szModelID)
                                        : CmdTextTrayStatus(m_szPrinterName, m_szPortName, m_szModelID);
  const int started = StartWithCmdFile(program, text);
  SimpleLogWriteText(started ? L"started" : L"can't start", program.c_str());
  return started;
}

void CMainFrame::OnReloadIcon() {
  CRegistryKey key;
  DWORD selection = 0;
  if (!m_szRegKey.empty() && key.Open(HKEY_CURRENT_USER, m_szRegKey.c_str()) &&
      key.QueryDword(L"TrayIconSelected", &selection)) {
    // A stored choice outside 0 to 2 falls back to icon 0; a missing key or value leaves the icon
    // as it is.
    UpdateTrayIcon(selection < kTrayIconCount ? selection : 0, false);
  }
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}
