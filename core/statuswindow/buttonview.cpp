/*
 * Runs the status window's button band: the main and sub buttons are shown only when their type
 * strings load, and are enabled only in pop-up or detail mode while commands are allowed. Every
 * change of mode, button types or command permission ends in ApplyButtons, which recomputes
 * visibility, enablement and the dialog's default button from the two text flags, the command flag
 * and the mode.
 */
#include "core/statuswindow/buttonview.h"

#include "core/statuswindow/statusres.h"
#include "foundation/resstring.h"

bool CButtonView::Initialize(HWND dialog, HINSTANCE resources, const CViewInitData& init) {
  if (!CStatusBand::Initialize(dialog, resources, init)) return false;
  // The ink-order link is attached at start-up but stays hidden until SetInkOrderAvailable shows
  // it.
  m_link = CLinkText::Attach(Item(IDC_BTN_INKORDER), resources);
  ShowControl(IDC_BTN_INKORDER, false);
  return true;
}

void CButtonView::SetMode(int mode) {
  CStatusBand::SetMode(mode);
  ApplyButtons();
}

void CButtonView::SetButtonTypes(int mainType, int subType) {
  // A type of 0 skips the load, and an empty loaded string counts as missing; the button is then
  // hidden, and its old text is left untouched.
  const std::wstring main = mainType ? LoadResourceString(Resources(), mainType) : std::wstring();
  const std::wstring sub = subType ? LoadResourceString(Resources(), subType) : std::wstring();
  m_mainText = !main.empty();
  m_subText = !sub.empty();
  if (m_mainText) SetDlgItemTextW(Dialog(), IDOK, main.c_str());
  if (m_subText) SetDlgItemTextW(Dialog(), IDC_SUB_BTN, sub.c_str());
  ApplyButtons();
}

void CButtonView::EnableMainAndSub(bool enable) {
  m_commandsEnabled = enable;
  ApplyButtons();
}

// The link shows only when the caller allows it and attaching it at start-up succeeded.
void CButtonView::SetInkOrderAvailable(bool available) { ShowControl(IDC_BTN_INKORDER, available && m_link); }

void CButtonView::ApplyButtons() {
  const bool active = Mode() == 1 || Mode() == 2;
  ShowControl(IDOK, m_mainText);
  ShowControl(IDC_SUB_BTN, m_subText);
  EnableControl(IDOK, active && m_mainText && m_commandsEnabled);
  EnableControl(IDC_SUB_BTN, active && m_subText && m_commandsEnabled);
  // The default id is set only in the active modes and once the dialog exists.
  if (active && Dialog()) SendMessageW(Dialog(), DM_SETDEFID, DefaultButton(), 0);
}

int CButtonView::DefaultButton() const {
  // The pop-up defaults to the sub button when it has one.
  return Mode() == 1 && m_subText ? IDC_SUB_BTN : IDOK;
}

bool CButtonView::SetFocusToDefault() {
  HWND button = Item(DefaultButton());
  // Focus moves only when the band is shown and the default button exists, is visible and is
  // enabled; false leaves the caller to pick another control.
  if (!IsShown() || !button || !(GetWindowLongW(button, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(button))
    return false;
  SendMessageW(Dialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
  return true;
}
