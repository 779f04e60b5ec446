// CDetail: requests from other instances, the window's place and size, the
// system menu, colours and the close button.
#include "core/status/statustables.h"
#include "core/statuswindow/copydatarequest.h"
#include "core/statuswindow/detail.h"
#include "core/statuswindow/statusres.h"
#include "core/statuswindow/versiondlg.h"
#include "core/statuswindow/windowplacement.h"
#include "foundation/diaglog.h"
#include "foundation/settings.h"

namespace {

// Statics that sit on the window's white face.
constexpr int kWhiteStatics[] = {IDC_STATUS_TITLE, IDC_PRN_LABEL, IDC_STATUS_MESSAGE, IDC_INK_HEADING,
                                 IDC_INK_HEADING_DETAIL, IDC_INK_NAME_BLACK, IDC_INK_NAME_COLOR, IDC_INK_NAME_3, IDC_INK_NAME_4,
                                 IDC_INK_NAME_5, IDC_INK_NAME_6,
                                 IDC_CSICINFO_TEXT, IDC_PRN_DOCUMENT, IDC_PRN_REMAIN, IDC_PRN_PAGES, IDC_PRN_PAPER,
                                 IDC_TIP_TEXT, IDC_TROUBLE_ICON, IDC_TIP_ICON,
                                 // the pop-up's document line of the sample template
                                 IDC_STATUS_DOCUMENT};
// Background colour given to each static listed above.
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Set as the background colour of the ink-order button, and used only when that button's own brush
// exists.
constexpr COLORREF kInkOrderTextColour = RGB(255, 204, 0);

// A linear scan of kWhiteStatics: any id not listed gets the default colouring from OnCtlColor.
bool IsWhiteStatic(int id) {
  for (int white : kWhiteStatics) {
    if (white == id) return true;
  }
  return false;
}

}  // namespace

// FALSE tells the sender nothing was taken: no block, no data, or the window is ending. A block
// that the parser refuses still answers TRUE.
INT_PTR CDetail::OnCopyData(const COPYDATASTRUCT* data) {
  if (data == nullptr || data->lpData == nullptr || m_bEnding) return FALSE;
  ProcessCopyDataBlock(static_cast<const BYTE*>(data->lpData), data->cbData);
  return TRUE;
}

void CDetail::ProcessCopyDataBlock(const BYTE* bytes, size_t size) {
  CTraceScope trace(L"CDetail::ProcessCopyDataBlock");
  const CCopyDataRequest request = ParseCopyDataRequest(bytes, size);
  switch (request.kind) {
    case CopyDataKind::kAddJob:
      trace.Write(L"Add job %lu, option %lu\n", static_cast<unsigned long>(request.jobId),
                  static_cast<unsigned long>(request.option));
      // Sent, not posted, so the job is added before OnCopyData returns; the option goes as wParam
      // and the job id as lParam.
      SendMessageW(Hwnd(), WM_USERADDJOB, request.option, request.jobId);
      break;
    case CopyDataKind::kDetail:
      SendMessageW(Hwnd(), WM_USERDETAIL, 0, 0);
      break;
    case CopyDataKind::kNothing:
      break;
    case CopyDataKind::kRefused:
      trace.Write(L"Error : block refused (%u bytes)\n", static_cast<unsigned>(size));
      break;
  }
}

// Auto-close is cleared on every request, but only a window in the hidden-progress type turns into
// the detail view. m_bPopupStart is cleared first so PlaceWindow centres it instead of using the
// saved pop-up position. The status starts over as "searching" and the views take it before the
// type changes.
void CDetail::OnUserDetail() {
  m_bAutoClose = false;
  if (m_views.DialogType() != STM_DLGTYPE_HIDEPROGRESS) return;
  m_bPopupStart = false;
  SetStatusNumber(kStatusSearching);
  m_views.SetViewStatus(m_pPrinterStatus.get(), m_progressInfo);
  m_views.ChangeDialogType(STM_DLGTYPE_DETAIL);
  PlaceWindow();
}

void CDetail::OnClose() {
  HMENU menu = GetSystemMenu(Hwnd(), FALSE);
  const UINT state = menu != nullptr ? GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) : 0;
  // GetMenuState answers -1 when SC_CLOSE is not in the menu, and a missing menu gives 0; both
  // cases go on to close. Only a grayed or disabled close item blocks it.
  if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) != 0) return;
  CloseWindow(2);
}

void CDetail::OnSize(WPARAM kind) {
  // Before any dialog type is set, the size events leave the menu and title alone.
  if (m_views.DialogType() == STM_DLGTYPE_NONE) return;
  HMENU menu = GetSystemMenu(Hwnd(), FALSE);
  if (kind == SIZE_RESTORED) {
    if (menu != nullptr) {
      EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_GRAYED);
      const bool progress = m_views.DialogType() == STM_DLGTYPE_PROGRESS;
      // Minimising is offered only in the progress type; in the other types it stays grayed.
      EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | (progress ? MF_ENABLED : MF_GRAYED));
    }
    SetWindowTextW(Hwnd(), m_views.Title().c_str());
  } else if (kind == SIZE_MINIMIZED && menu != nullptr) {
    // While minimised, Restore is the only way back, so it is enabled and Minimise is grayed.
    EnableMenuItem(menu, SC_RESTORE, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
  }
}

void CDetail::OnMove() {
  // A minimised window sits far off the screen: that is no place to keep.
  if (!m_bPopupStart || m_szMonitorKey.empty() || IsIconic(Hwnd())) return;
  RECT rc;
  if (!GetWindowRect(Hwnd(), &rc)) return;
  CRegistryKey key;
  if (!key.Open(HKEY_CURRENT_USER, m_szMonitorKey.c_str(), KEY_SET_VALUE)) return;
  key.WriteDword(L"PopupPOSX", static_cast<DWORD>(rc.left));
  key.WriteDword(L"PopupPOSY", static_cast<DWORD>(rc.top));
}

void CDetail::PlaceWindow() {
  HWND hwnd = Hwnd();
  RECT rc;
  if (!GetWindowRect(hwnd, &rc)) return;
  const int width = rc.right - rc.left;
  const int height = rc.bottom - rc.top;
  // Without the pop-up start the window is centred on the primary screen: a 400-pixel-wide window
  // on a 1920-pixel screen goes to x = (1920 - 400) / 2 = 760.
  if (!m_bPopupStart) {
    SetWindowPos(hwnd, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  CRegistryKey key;
  int savedX = kPositionNotSet, savedY = kPositionNotSet;
  // The key needs write access as well as read, because a position that PlaceCoordinate replaces
  // is written back.
  const bool open = !m_szMonitorKey.empty() &&
                    key.Open(HKEY_CURRENT_USER, m_szMonitorKey.c_str(), KEY_QUERY_VALUE | KEY_SET_VALUE);
  if (open) {
    // Stored as DWORD and cast back to int, so negative coordinates round-trip through the
    // registry.
    savedX = static_cast<int>(key.ReadDword(L"PopupPOSX", static_cast<DWORD>(kPositionNotSet)));
    savedY = static_cast<int>(key.ReadDword(L"PopupPOSY", static_cast<DWORD>(kPositionNotSet)));
  }
  const int type = m_views.DialogType();
  const bool toEdge = type == STM_DLGTYPE_PROGRESS || type == STM_DLGTYPE_HIDEPROGRESS;
  CTraceScope trace(L"CDetail::PlaceWindow");
  trace.Write(L"Saved %d, %d, size %d x %d\n", savedX, savedY, width, height);
  const CPlacedCoordinate x = PlaceCoordinate(savedX, width, GetSystemMetrics(SM_CXFULLSCREEN), toEdge);
  const CPlacedCoordinate y = PlaceCoordinate(
      savedY, height, GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION), toEdge);
  if (open && x.replaced) key.WriteDword(L"PopupPOSX", static_cast<DWORD>(x.value));
  if (open && y.replaced) key.WriteDword(L"PopupPOSY", static_cast<DWORD>(y.value));
  SetWindowPos(hwnd, nullptr, x.value, y.value, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDetail::OnVersionDialog() {
  CVersionDlg dialog(Hwnd(), m_hResource, CVersionSources::FromRecord());
  RunNested([&] { return dialog.DoModal(); });
}

INT_PTR CDetail::OnCtlColor(HDC dc, HWND control, bool dialog) {
  // For the dialog's own background, only this window gets the white stock brush; FALSE leaves any
  // other window to the default.
  if (dialog) return control == Hwnd() ? reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH)) : FALSE;
  const int id = GetDlgCtrlID(control);
  if (id == IDC_BTN_INKORDER && m_inkOrderBrush) {
    SetBkColor(dc, kInkOrderTextColour);
    return reinterpret_cast<INT_PTR>(m_inkOrderBrush.Get());
  }
  if (!IsWhiteStatic(id)) return FALSE;
  SetBkColor(dc, kWhite);
  return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
}

void CDetail::OnCommand(WPARAM wParam, LPARAM) {
  // Only click notifications are handled, and none while the window is ending.
  if (HIWORD(wParam) != BN_CLICKED || m_bEnding) return;  // STN_CLICKED is the same code
  switch (LOWORD(wParam)) {
    case IDOK: OnMainButton(); break;
    case IDCANCEL: OnClose(); break;  // Escape: as the caption's close button
    case IDC_SUB_BTN: OnSubButton(); break;
    case IDC_PRNSTOP_BTN: OnPrnStopBtn(); break;
    case IDC_PRNPAUSE_BTN: OnPrnPauseBtn(); break;
    case IDC_PRNCANCEL_BTN: OnPrnCancelBtn(); break;
    case IDC_TROUBLE_SHOOT_BTN: OnTroubleShootBtn(); break;
    case IDC_TIPS_BTN: OnTipBtn(); break;
    case IDC_TIP_HELP_BTN: OnHelpBtn(); break;
    case IDC_SUPPORT_BTN: OnSupportBtn(); break;
    // Both ink-order controls run the same handler, as do the two front-end buttons below.
    case IDC_BTN_INKORDER:
    case IDC_PRN_INKORDER: OnBuyInk(); break;
    case IDC_BTN_FRONTEND:
    case IDC_PRN_FRONTEND_BTN: OnFrontEndBtn(); break;
    case IDC_CSICINFO_BTN: OnCsicInfoBtn(); break;
    case IDC_SERVICE_CALL: OnServiceCall(); break;
    default: break;
  }
}

void CDetail::OnMainButton() {
  const int type = m_views.MainButtonType();
  switch (type) {
    // These button types are commands of their own; every other type makes the main button a close
    // button.
    case kButtonStop:
    case kButtonDischargePaper:
    case kButtonInkCancel:
    case kButtonInkStopReset:
    case kButtonStopReset:
      OnMainButtonCommand(type);
      return;
    default:
      break;
  }
  // The close button: with jobs to follow, or help open, the window only hides.
  if (m_progressMeter.GetJobCount() > 0 || (m_hHelpWnd != nullptr && IsWindow(m_hHelpWnd))) {
    // Instead of closing, auto-close is set and the window switches to the hidden-progress type.
    m_bAutoClose = true;
    m_views.ChangeDialogType(STM_DLGTYPE_HIDEPROGRESS);
    return;
  }
  // Closes with code 1; OnClose and the status pipeline use 2.
  CloseWindow(1);
}
