/*
 * Computes and paints a bar filled from one edge in proportion to a value. BarFilledRect turns the
 * fields into the filled rectangle, and Paint fills that in the bar colour and the rest of the
 * client in the background colour. Each setter stores into m_fields and calls Changed, which only
 * invalidates the window. Drawing therefore happens later, when Paint is reached through the
 * subclassed control.
 */
#include "barcontrol.h"

#include <algorithm>
#include <cstdint>

namespace {

void Fill(HDC dc, const RECT& rc, COLORREF colour) {
  if (IsRectEmpty(&rc)) return;
  // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour, so no
  // brush is needed. The previous colour is then restored.
  const COLORREF old = SetBkColor(dc, colour);
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  SetBkColor(dc, old);
}
}  // namespace

RECT BarFilledRect(const RECT& client, const CBarFields& f) {
  RECT filled{};
  const int v = std::min(f.value, f.maximum);
  if (v <= f.minimum) return filled;  // also covers maximum <= minimum
  const bool horizontal = f.direction == BarDirection::kFromLeft || f.direction == BarDirection::kFromRight;
  const int length = horizontal ? client.right - client.left : client.bottom - client.top;
  // A client of zero or negative size yields an empty rectangle.
  if (length <= 0 || client.right <= client.left || client.bottom <= client.top) return filled;
  // 64-bit: a wide range times the length must not overflow.
  const int64_t span = (int64_t(v) - f.minimum) * (length - 1) / (int64_t(f.maximum) - f.minimum);
  const int pixels = static_cast<int>(span) + 1;
  filled = client;
  switch (f.direction) {
    case BarDirection::kFromLeft: filled.right = client.left + pixels; break;
    case BarDirection::kFromRight: filled.left = client.right - pixels; break;
    case BarDirection::kFromTop: filled.bottom = client.top + pixels; break;
    case BarDirection::kFromBottom: filled.top = client.bottom - pixels; break;
  }
  return filled;
}

std::unique_ptr<CBarControl> CBarControl::Attach(HWND control) {
  if (!IsWindow(control)) return nullptr;
  std::unique_ptr<CBarControl> bar(new CBarControl(control));
  // This is also null when subclassing fails. Changed then asks for the first paint with the
  // default fields.
  if (!bar->Subclass()) return nullptr;
  bar->Changed();
  return bar;
}

void CBarControl::SetDirection(BarDirection direction) {
  if (m_fields.direction == direction) return;
  m_fields.direction = direction;
  Changed();
}

void CBarControl::SetValue(int value) {
  if (m_fields.value == value) return;
  m_fields.value = value;
  Changed();
}

void CBarControl::SetRange(int minimum, int maximum) {
  if (m_fields.minimum == minimum && m_fields.maximum == maximum) return;
  m_fields.minimum = minimum;
  m_fields.maximum = maximum;
  Changed();
}

// There is no equality check here, so every call repaints.
void CBarControl::SetColours(COLORREF bar, COLORREF background) {
  m_fields.bar = bar;
  m_fields.background = background;
  Changed();
}

void CBarControl::Changed() {
  if (m_hwnd) InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CBarControl::Paint(HDC dc) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  const RECT filled = BarFilledRect(client, m_fields);
  // Nothing filled: the whole client is painted in the background colour.
  if (IsRectEmpty(&filled)) {
    Fill(dc, client, m_fields.background);
    return;
  }
  Fill(dc, filled, m_fields.bar);
  // The rest: the part of the client beyond the filled edge.
  RECT rest = client;
  switch (m_fields.direction) {
    case BarDirection::kFromLeft: rest.left = filled.right; break;
    case BarDirection::kFromRight: rest.right = filled.left; break;
    case BarDirection::kFromTop: rest.top = filled.bottom; break;
    case BarDirection::kFromBottom: rest.bottom = filled.top; break;
  }
  Fill(dc, rest, m_fields.background);
}
