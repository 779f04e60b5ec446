/*
 * Gives each status window band the dialog controls lying between its marker and the next marker,
 * so the band can be shown, enabled and moved as one unit. Initialize must run first. It takes the
 * band's origin and height from the two markers and records each control's offset and its template
 * visibility and enabled state as wanted flags. A control's real state is the band flag ANDed with
 * its own wanted flag, applied by Apply whenever either one changes. Show also resumes or stops
 * the registered picture animations.
 */
#include "core/statuswindow/statusband.h"

#include "core/controls/picturecontrol.h"
#include "core/statuswindow/statusres.h"
#include "foundation/diaglog.h"

namespace {

// Top edge of a control in the dialog's client coordinates.
bool TopOf(HWND dialog, HWND control, RECT* out) {
  RECT rc;
  if (!control || !GetWindowRect(control, &rc)) return false;
  // Both corners are mapped from screen coordinates to the dialog's client coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  *out = rc;
  return true;
}

}  // namespace

bool CStatusBand::Initialize(HWND dialog, HINSTANCE resources, const CViewInitData&) {
  CTraceScope trace(L"CStatusBand::Initialize");
  m_dialog = dialog;
  m_resources = resources;
  m_controls.clear();
  m_animations.clear();
  RECT top, bottom;
  // Band n runs from marker n to marker n+1, so band 1 uses IDC_BAND_MARKER_FIRST + 1 and + 2.
  // Missing or out-of-order markers fail with no controls.
  if (!TopOf(dialog, GetDlgItem(dialog, IDC_BAND_MARKER_FIRST + m_index), &top) ||
      !TopOf(dialog, GetDlgItem(dialog, IDC_BAND_MARKER_FIRST + m_index + 1), &bottom) || bottom.top <= top.top) {
    trace.Write(L"band %d : markers missing\n", m_index);
    return false;
  }
  RECT client;
  GetClientRect(dialog, &client);
  m_origin = POINT{0, top.top};
  m_width = client.right;
  // Markers at 120 and 200 give a height of 80.
  m_height = m_fullHeight = bottom.top - top.top;

  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    // Marker controls belong to no band.
    if (id >= IDC_BAND_MARKER_FIRST && id < IDC_BAND_MARKER_FIRST + IDC_BAND_MARKER_COUNT) continue;
    RECT rc;
    // Membership goes by top edge alone, top ≤ rc.top < bottom, so a control that crosses the
    // border belongs to the band where it starts.
    if (!TopOf(dialog, child, &rc) || rc.top < top.top || rc.top >= bottom.top) continue;
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    // The offset is relative to the band's top; the template style becomes the control's wanted
    // state.
    m_controls.push_back(CBandControl{child, id, POINT{rc.left, rc.top - top.top}, (style & WS_VISIBLE) != 0,
                                      (style & WS_DISABLED) == 0});
  }
  return true;
}

bool CStatusBand::Enable(bool enable) {
  const bool old = m_enabled;
  m_enabled = enable;
  for (const CBandControl& c : m_controls) Apply(c);
  return old;
}

bool CStatusBand::Show(bool show) {
  const bool old = m_shown;
  m_shown = show;
  for (const CBandControl& c : m_controls) Apply(c);
  for (CPictureControl* picture : m_animations) {
    // Showing the band resumes its animations; hiding stops them.
    if (show) picture->Resume();
    else picture->Stop();
  }
  return old;
}

void CStatusBand::Stop() {
  for (CPictureControl* picture : m_animations) picture->Stop();
}

void CStatusBand::AddAnimation(CPictureControl* picture) {
  if (!picture) return;
  // Only the pointer is kept; the caller keeps the picture alive.
  m_animations.push_back(picture);
  if (!m_shown) picture->Stop();
}

void CStatusBand::GetSize(int* width, int* height) const {
  if (width) *width = m_width;
  if (height) *height = m_height;
}

void CStatusBand::MoveTo(int x, int y) {
  const int dx = x - m_origin.x;
  const int dy = y - m_origin.y;
  m_origin = POINT{x, y};
  // The origin is updated even when nothing moves. Controls shift by the difference from their
  // current positions.
  if (dx == 0 && dy == 0) return;
  for (const CBandControl& c : m_controls) MoveControl(c.hwnd, dx, dy);
}

void CStatusBand::SetViewStatus(const CPrinterStatus*, const CProgressInfo&) {}

bool CStatusBand::DrawItem(WPARAM, LPARAM) { return false; }

void CStatusBand::MoveControl(HWND control, int dx, int dy) {
  RECT rc;
  if (!GetWindowRect(control, &rc)) return;
  MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&rc), 2);
  SetWindowPos(control, nullptr, rc.left + dx, rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CStatusBand::Owns(HWND control) const {
  for (const CBandControl& c : m_controls)
    if (c.hwnd == control) return true;
  return false;
}

HWND CStatusBand::Item(int id) const {
  const CBandControl* c = Find(id);
  return c ? c->hwnd : nullptr;
}

void CStatusBand::ShowControl(int id, bool show) {
  if (CBandControl* c = Find(id)) {
    c->wantShown = show;
    Apply(*c);
  }
}

void CStatusBand::EnableControl(int id, bool enable) {
  if (CBandControl* c = Find(id)) {
    c->wantEnabled = enable;
    Apply(*c);
  }
}

bool CStatusBand::ControlWantsShown(int id) const {
  const CBandControl* c = Find(id);
  return c && c->wantShown;
}

void CStatusBand::SetControlHeight(int id, int height) {
  HWND control = Item(id);
  RECT rc;
  if (!control || !GetWindowRect(control, &rc)) return;
  // Only the height changes; the width is kept.
  SetWindowPos(control, nullptr, 0, 0, rc.right - rc.left, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CStatusBand::OffsetOf(int id) const {
  const CBandControl* c = Find(id);
  // -1 when the ID is not in this band.
  return c ? c->offset.y : -1;
}

const CStatusBand::CBandControl* CStatusBand::Find(int id) const {
  for (const CBandControl& c : m_controls)
    if (c.id == id) return &c;
  return nullptr;
}

CStatusBand::CBandControl* CStatusBand::Find(int id) {
  for (CBandControl& c : m_controls)
    if (c.id == id) return &c;
  return nullptr;
}

void CStatusBand::Apply(const CBandControl& c) const {
  const bool shown = m_shown && c.wantShown;
  const bool enabled = m_enabled && c.wantEnabled;
  // EnableWindow and ShowWindow are called only when the state differs. SW_SHOWNA shows a control
  // without activating it.
  if ((IsWindowEnabled(c.hwnd) != 0) != enabled) EnableWindow(c.hwnd, enabled);
  if (((GetWindowLongW(c.hwnd, GWL_STYLE) & WS_VISIBLE) != 0) != shown) ShowWindow(c.hwnd, shown ? SW_SHOWNA : SW_HIDE);
}
