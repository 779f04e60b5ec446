/*
 * Drives the status window's six bands from a dialog type and from each status update.
 * ChangeDialogType takes the type's row of BandVisibilityTable to set each band's mode, enabled
 * state and visibility. It then reapplies the buttons of the last status, the caption, the
 * minimise box and the system menu, and lays out and shows the window. SetViewStatus passes every
 * status to all bands and keeps the button types and network flag, so a later type change can
 * reuse them. Relayout stacks the shown bands and fits the height, keeping the width taken in
 * Initialize, which must run first because every window call uses the handle it stores.
 */
#include "core/statuswindow/dialogview.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "core/controls/metercontrols.h"
#include "core/status/printerstatus.h"
#include "core/status/statustables.h"
#include "core/statuswindow/statusres.h"
#include "foundation/diaglog.h"
#include "foundation/resstring.h"
#include "foundation/settings.h"

namespace {
// Shorthands for the table. Mode 0 leaves the band's mode untouched in ChangeDialogType, so these
// rows only switch visibility and enabling.
constexpr CBandState kHidden{0, false, false};
constexpr CBandState kShown{0, true, true};
constexpr CBandState kShownDisabled{0, true, false};

// These names are used only by the trace. 0 and any out-of-range value print as (none).
const wchar_t* TypeName(int type) {
  switch (type) {
    case STM_DLGTYPE_POPUP: return L"STM_DLGTYPE_POPUP";
    case STM_DLGTYPE_DETAIL: return L"STM_DLGTYPE_DETAIL";
    case STM_DLGTYPE_PROGRESS: return L"STM_DLGTYPE_PROGRESS";
    case STM_DLGTYPE_HIDEPROGRESS: return L"STM_DLGTYPE_HIDEPROGRESS";
    default: return L"(none)";
  }
}
}  // namespace

// Indexed [type - 1][band]. ChangeDialogType reaches the table only after checking that the type
// is 1..4. For example, the progress row shows the progress, support and tip bands, hides message
// and button, and puts the ink tank band in mode 1. The hidden-progress row shows but disables
// progress, support, ink tank and tip, so Relayout still counts them although ShowForType hides
// the window for that type.
const CBandState BandVisibilityTable[4][6] = {
    // message, progress, support, ink tank, button, tip
    {{1, true, true}, kHidden, kShown, {1, true, true}, {1, true, true}, kHidden},          // 1 pop-up
    {{2, true, true}, kHidden, kShown, {2, true, true}, {2, true, true}, kHidden},          // 2 detail
    {{1, false, false}, kShown, kShown, {1, true, true}, {3, false, false}, kShown},        // 3 progress
    {{1, false, false}, kShownDisabled, kShownDisabled, {4, true, false}, {4, false, false},  // 4 hidden
     kShownDisabled},
};

// Examples: kButtonStop, kButtonInkStopReset and kButtonStopReset become kButtonClose.
// kButtonInkCancel becomes kButtonClose only when network is true; with (kButtonInkCancel, false)
// it stays kButtonInkCancel.
int DetailMainButtonType(int mainType, bool network) {
  switch (mainType) {
    case kButtonStop:
    case kButtonInkStopReset:
    case kButtonStopReset: return kButtonClose;
    case kButtonInkCancel: return network ? kButtonClose : mainType;
    default: return mainType;
  }
}

// Stops the bands' timers before the members go away, then unregisters the meter classes from the
// module they were registered with, if there was one.
CDialogView::~CDialogView() {
  Stop();
  if (m_classModule) UnregisterMeterClasses(m_classModule);
}

// Registering the same module twice does nothing. A different module first unregisters the old
// classes, and a null module only unregisters.
void CDialogView::RegisterControlClasses(HINSTANCE resources) {
  if (m_classModule == resources) return;
  if (m_classModule) UnregisterMeterClasses(m_classModule);
  m_classModule = resources;
  if (resources) RegisterMeterClasses(resources);
}

// The first band that fails ends initialisation at once. Later bands stay uninitialised and m_type
// is not yet reset, so the caller must end the window on false.
bool CDialogView::Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) {
  CTraceScope trace(L"CDialogView::Initialize");
  m_hwnd = dialog;
  m_resources = resources;
  m_printerName = init.printerName;
  m_portName = init.portName;
  for (CStatusBand* band : m_bands) {
    if (!band->Initialize(dialog, resources, init)) {
      trace.Write(L"a band failed\n");
      return false;
    }
  }
  // Tips default to shown. They are off only when the key opens and DisplayTips reads as a value
  // other than 1.
  DWORD displayTips = 1;
  CRegistryKey key;
  if (!init.monitorKey.empty() && key.Open(HKEY_CURRENT_USER, init.monitorKey.c_str()))
    displayTips = key.ReadDword(L"DisplayTips", 1);
  m_tip.SetTipsShown(displayTips == 1);

  RECT rc{};
  GetWindowRect(dialog, &rc);
  // The width comes from the template's window and stays fixed: Relayout passes m_width back and
  // only changes the height.
  m_width = rc.right - rc.left;
  // Until the first Relayout, the height is only the frame of an empty client area, computed from
  // the window's current styles.
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, GetWindowLongW(dialog, GWL_STYLE), FALSE, GetWindowLongW(dialog, GWL_EXSTYLE));
  m_height = frame.bottom - frame.top;
  // With no type set, the first ChangeDialogType to any valid type always applies. Buttons start
  // at close with no sub button.
  m_type = STM_DLGTYPE_NONE;
  m_mainType = m_statusMain = kButtonClose;
  m_subType = m_statusSub = 0;
  m_button.SetButtonTypes(m_mainType, m_subType);
  return true;
}

void CDialogView::Stop() {
  for (CStatusBand* band : m_bands) band->Stop();
}

void CDialogView::SetFlags(bool supportFound, bool htmHandler, bool inkOrderAvailable) {
  m_supportFound = supportFound;
  m_htmHandler = htmHandler;
  m_inkOrderProgress = m_inkOrderButton = inkOrderAvailable;
  m_support.SetFlags(supportFound, htmHandler);
  m_progress.SetInkOrderAvailable(m_inkOrderProgress);
  m_button.SetInkOrderAvailable(m_inkOrderButton);
}

int CDialogView::ChangeDialogType(int type) {
  // A repeated type or an out-of-range one (0, 5 and so on) returns the current type with nothing
  // changed. This keeps the table index type - 1 below within 0..3.
  if (type == m_type || type < STM_DLGTYPE_POPUP || type > STM_DLGTYPE_HIDEPROGRESS) return m_type;
  CTraceScope trace(L"CDialogView::ChangeDialogType");
  trace.Write(L"%ls -> %ls\n", TypeName(m_type), TypeName(type));
  const int old = m_type;
  m_type = type;
  // m_type is set before the caption so that Title() builds the caption for the new type.
  SetWindowTextW(m_hwnd, Title().c_str());

  // For each band the order is mode, then enable, then show, so a band takes its new mode before
  // it becomes visible. A mode of 0 in the table keeps the band's current mode.
  for (int i = 0; i < kBandCount; ++i) {
    const CBandState& state = BandVisibilityTable[type - 1][i];
    if (state.mode) m_bands[i]->SetMode(state.mode);
    m_bands[i]->Enable(state.enabled);
    m_bands[i]->Show(state.shown);
  }
  // The buttons of the last status, whatever type it came in (a first
  // status arrives before the first type).
  if (type == STM_DLGTYPE_POPUP || type == STM_DLGTYPE_DETAIL) {
    // The status buttons are reapplied here because a status may have arrived while the window was
    // in another type or had no type.
    const int main = type == STM_DLGTYPE_DETAIL ? DetailMainButtonType(m_statusMain, m_network) : m_statusMain;
    ApplyButtonTypes(main, m_statusSub);
  }

  // Only the progress types get a minimise box. SWP_FRAMECHANGED makes the changed style apply to
  // the frame without moving or resizing.
  const bool progressTypes = type == STM_DLGTYPE_PROGRESS || type == STM_DLGTYPE_HIDEPROGRESS;
  LONG style = GetWindowLongW(m_hwnd, GWL_STYLE);
  style = progressTypes ? (style | WS_MINIMIZEBOX) : (style & ~WS_MINIMIZEBOX);
  SetWindowLongW(m_hwnd, GWL_STYLE, style);
  SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  // The system menu is updated even when the buttons did not change, since its close and minimise
  // items depend on the type.
  ApplySystemMenu();

  // A minimised window is restored for the new type. The cartridge dialog belongs to the detail
  // type only, so any other type posts it WM_CLOSE.
  if (IsMinimised()) ShowWindow(m_hwnd, SW_RESTORE);
  if (type != STM_DLGTYPE_DETAIL && m_cartridgeDialog && IsWindow(m_cartridgeDialog))
    PostMessageW(m_cartridgeDialog, WM_CLOSE, 0, 0);
  // Layout comes after the bands' visibility is set because Relayout counts only shown bands.
  // Showing comes last, so the window appears at its final size.
  Relayout();
  ShowForType();
  // Every type except progress moves focus to the default button; the progress type is shown
  // without activation.
  if (type != STM_DLGTYPE_PROGRESS) m_button.SetFocusToDefault();
  return old;
}

int CDialogView::SetViewStatus(const CPrinterStatus* status, const CProgressInfo& progress) {
  // Every band gets the update, even with a null status. Only a non-null status replaces the
  // stored network flag and button types, so a null one keeps the previous buttons.
  for (CStatusBand* band : m_bands) band->SetViewStatus(status, progress);

  if (status) {
    m_network = status->IsNetwork();
    m_statusMain = status->GetMainButton();
    m_statusSub = status->GetSubButton();
  }
  if (status && (m_type == STM_DLGTYPE_POPUP || m_type == STM_DLGTYPE_DETAIL)) {
    const int main = m_type == STM_DLGTYPE_DETAIL ? DetailMainButtonType(m_statusMain, m_network) : m_statusMain;
    // The buttons change only in pop-up and detail, and only when the main or sub type differs
    // from what is shown.
    if (main != m_mainType || m_statusSub != m_subType) ApplyButtonTypes(main, m_statusSub);
  }

  // While the window is minimised in the progress type, the caption carries the percentage. done
  // is clamped to total and computed in 64 bits: 3 of 8 gives 3*100/8 = 37, so the caption reads
  // "(37%) " plus the title; 10 of 8 gives 100%. A total of 0 skips the prefix and so never
  // divides by zero.
  if (m_type == STM_DLGTYPE_PROGRESS && IsMinimised() && progress.valid && progress.record.dwProgress[1] > 0) {
    const unsigned long long total = progress.record.dwProgress[1];
    const unsigned long long done = std::min<unsigned long long>(progress.record.dwProgress[0], total);
    wchar_t prefix[32];
    swprintf(prefix, std::size(prefix), L"(%d%%) ", static_cast<int>(done * 100 / total));
    SetWindowTextW(m_hwnd, (prefix + Title()).c_str());
  }
  return 1;
}

// Stores what is shown so that SetViewStatus can compare later. The system menu is refreshed
// because its close item depends on the main type.
void CDialogView::ApplyButtonTypes(int mainType, int subType) {
  m_mainType = mainType;
  m_subType = subType;
  m_button.SetButtonTypes(mainType, subType);
  ApplySystemMenu();
}

// Close is enabled only outside the progress types and only when the main button is close.
// Minimise is enabled only in the progress types. Without a system menu nothing changes.
void CDialogView::ApplySystemMenu() {
  HMENU menu = GetSystemMenu(m_hwnd, FALSE);
  if (!menu) return;
  const bool progressTypes = m_type == STM_DLGTYPE_PROGRESS || m_type == STM_DLGTYPE_HIDEPROGRESS;
  const bool close = !progressTypes && m_mainType == kButtonClose;
  EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (close ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(menu, SC_MINIMIZE, MF_BYCOMMAND | (progressTypes ? MF_ENABLED : MF_GRAYED));
}

// Progress type: "printer - port", or the port alone when the printer name is empty. Other types:
// "caption : name", where the name falls back to the port and an empty caption string gives the
// name alone.
std::wstring CDialogView::Title() const {
  if (m_type == STM_DLGTYPE_PROGRESS) {
    if (m_printerName.empty()) return m_portName;
    return m_printerName + L" - " + m_portName;
  }
  const std::wstring& name = m_printerName.empty() ? m_portName : m_printerName;
  const std::wstring caption = LoadResourceString(m_resources, IDS_STATUS_CAPTION);
  return caption.empty() ? name : caption + L" : " + name;
}

// Shown bands are placed at x 0 in band order, and y grows by each band's height. Hidden bands
// take no space. The widest band is measured, but the window keeps m_width and only the new height
// is applied.
void CDialogView::Relayout() {
  int y = 0;
  int width = 0;
  for (CStatusBand* band : m_bands) {
    if (!band->IsShown()) continue;
    int w = 0, h = 0;
    band->GetSize(&w, &h);
    band->MoveTo(0, y);
    y += h;
    width = std::max(width, w);
  }
  RECT rc{0, 0, width, y};
  // Converts the client height to a window height using the current style, so it depends on the
  // minimise box that ChangeDialogType sets first.
  AdjustWindowRectEx(&rc, GetWindowLongW(m_hwnd, GWL_STYLE), FALSE, GetWindowLongW(m_hwnd, GWL_EXSTYLE));
  m_height = rc.bottom - rc.top;
  SetWindowPos(m_hwnd, nullptr, 0, 0, m_width, m_height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Repaints the whole client area and erases the background after bands have moved or been
  // hidden.
  InvalidateRect(m_hwnd, nullptr, TRUE);
}

void CDialogView::ShowForType() {
  switch (m_type) {
    case STM_DLGTYPE_PROGRESS:
      // Shows the window without taking activation from the user's current window.
      ShowWindow(m_hwnd, SW_SHOWNOACTIVATE);
      // Over the other windows once, without staying on top.
      SetWindowPos(m_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      SetWindowPos(m_hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      break;
    case STM_DLGTYPE_HIDEPROGRESS:
      // In the hidden-progress type the window stays alive but is not visible.
      ShowWindow(m_hwnd, SW_HIDE);
      break;
    default:
      // Pop-up, detail and any other type are shown and brought to the foreground.
      ShowWindow(m_hwnd, SW_SHOW);
      SetForegroundWindow(m_hwnd);
      break;
  }
}

bool CDialogView::DrawItem(WPARAM wParam, LPARAM lParam) {
  bool drawn = false;
  // Every band is asked to draw, not just the bands before the first that draws; the call comes
  // first in the || so it is never skipped. The result is true when any band drew.
  for (CStatusBand* band : m_bands) drawn = band->DrawItem(wParam, lParam) || drawn;
  return drawn;
}

bool CDialogView::ToggleTips() {
  // Toggling the tips changes the tip band's height, so the window is laid out again.
  m_tip.SetTipsShown(!m_tip.TipsShown());
  Relayout();
  return m_tip.TipsShown();
}
