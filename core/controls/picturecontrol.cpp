/*
 * Wraps a dialog static in a subclassed control that paints a list of bitmap frames stretched to a
 * fixed size, with an optional icon at its upper right. ShowFrames loads the frames and starts
 * timer 20 when there are at least two; SetOverlayIcon loads the icon and starts timer 21 when it
 * blinks. OnMessage routes those two timers to OnTimer, which advances the frame index or flips
 * the icon phase and invalidates, and Paint then draws from that state. Stop and Resume only
 * switch the timers, so the loaded frames and icon stay in place.
 */
#include "picturecontrol.h"

#include <algorithm>

namespace {
// LR_SHARED returns the module's shared copy, which is why the icon is never destroyed here; 0, 0
// with LR_DEFAULTSIZE gives the system icon size.
HICON LoadSharedIcon(HMODULE module, int id) {
  if (!module) return nullptr;
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}
}  // namespace

HBITMAP LoadLibraryBitmap(HMODULE bitmapLibrary, HMODULE resourceLibrary, int id) {
  // The bitmap library is tried first, so a frame it holds wins over one with the same number in
  // the resource library.
  for (HMODULE module : {bitmapLibrary, resourceLibrary}) {
    if (!module) continue;
    if (HANDLE image = LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
      return static_cast<HBITMAP>(image);
  }
  return nullptr;
}

CPictureControl::CPictureControl(HWND hwnd, HMODULE bitmapLibrary, HMODULE resourceLibrary, SIZE size)
    : CSubclassedControl(hwnd), m_bitmapLibrary(bitmapLibrary), m_resourceLibrary(resourceLibrary), m_size(size) {}

std::unique_ptr<CPictureControl> CPictureControl::Attach(HWND control, HMODULE bitmapLibrary,
                                                         HMODULE resourceLibrary, SIZE size) {
  if (!IsWindow(control)) return nullptr;
  std::unique_ptr<CPictureControl> picture(new CPictureControl(control, bitmapLibrary, resourceLibrary, size));
  if (!picture->Subclass()) return nullptr;
  return picture;
}

CPictureControl::~CPictureControl() { Stop(); }

void CPictureControl::ShowFrames(const std::vector<int>& frames, UINT intervalMs) {
  const UINT interval = intervalMs ? intervalMs : kPictureDefaultIntervalMs;
  // The check compares the requested list, not the frames that loaded, so repeating a list whose
  // frames partly failed still changes nothing.
  if (frames == m_requested && interval == m_interval) return;
  m_requested = frames;
  m_interval = interval;
  m_frames.clear();
  m_frameIds.clear();
  for (int id : frames) {
    if (HBITMAP bitmap = LoadLibraryBitmap(m_bitmapLibrary, m_resourceLibrary, id)) {
      m_frames.emplace_back(bitmap);
      m_frameIds.push_back(id);
    }
  }
  m_index = 0;
  if (!m_hwnd) return;
  KillTimer(m_hwnd, kPictureFrameTimer);
  // A single frame needs no timer; with no frames loaded, index 0 fails the bound check in Paint,
  // which then draws only the background.
  if (m_frames.size() > 1) SetTimer(m_hwnd, kPictureFrameTimer, m_interval, nullptr);
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CPictureControl::SetOverlayIcon(int id, bool blink) {
  if (id == m_iconId && blink == m_blink) return;
  m_iconId = id;
  m_blink = blink;
  m_icon = id ? LoadSharedIcon(m_resourceLibrary, id) : nullptr;
  if (id && !m_icon) m_icon = LoadSharedIcon(m_bitmapLibrary, id);
  m_iconPhase = true;
  if (!m_hwnd) return;
  KillTimer(m_hwnd, kPictureBlinkTimer);
  if (m_icon && m_blink) SetTimer(m_hwnd, kPictureBlinkTimer, kPictureBlinkMs, nullptr);
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CPictureControl::Stop() {
  if (!m_hwnd) return;
  KillTimer(m_hwnd, kPictureFrameTimer);
  KillTimer(m_hwnd, kPictureBlinkTimer);
}

void CPictureControl::Resume() {
  if (!m_hwnd) return;
  if (m_frames.size() > 1) SetTimer(m_hwnd, kPictureFrameTimer, m_interval, nullptr);
  if (m_icon && m_blink) SetTimer(m_hwnd, kPictureBlinkTimer, kPictureBlinkMs, nullptr);
}

void CPictureControl::OnTimer(UINT_PTR timer) {
  if (timer == kPictureFrameTimer) {
    if (m_frames.size() < 2) return;
    // With three frames the index runs 0, 1, 2, 0.
    m_index = (m_index + 1) % m_frames.size();
  } else {
    m_iconPhase = !m_iconPhase;
  }
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

void CPictureControl::Paint(HDC dc) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  // Around the picture: what the dialog gives its statics.
  HWND parent = GetParent(m_hwnd);
  // The parent's WM_CTLCOLORSTATIC answer gives the dialog's static background; a zero answer
  // falls back to the button face colour.
  HBRUSH face = reinterpret_cast<HBRUSH>(
      SendMessageW(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hwnd)));
  FillRect(dc, &client, face ? face : GetSysColorBrush(COLOR_BTNFACE));

  if (m_index < m_frames.size()) {
    HBITMAP bitmap = static_cast<HBITMAP>(m_frames[m_index].Get());
    BITMAP info{};
    GetObjectW(bitmap, sizeof(info), &info);
    if (HDC mem = CreateCompatibleDC(dc)) {
      HGDIOBJ old = SelectObject(mem, bitmap);
      SetStretchBltMode(dc, COLORONCOLOR);
      // The whole bitmap is stretched onto m_size at the top left, whatever the client size.
      StretchBlt(dc, 0, 0, m_size.cx, m_size.cy, mem, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
  }
  if (m_icon && m_iconPhase) {
    const int icon = GetSystemMetrics(SM_CXICON);
    // The icon's right edge sits at the narrower of the picture and the client: a size of 111, a
    // client of 120 and a 32-pixel icon put its left edge at x 79.
    const int right = std::min<int>(m_size.cx, client.right);
    DrawIconEx(dc, right - icon, 0, m_icon, icon, icon, 0, nullptr, DI_NORMAL);
  }
}

bool CPictureControl::OnMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  // Only this class's two timers are taken; every other message goes on to the window's previous
  // procedure.
  if (message != WM_TIMER || (wParam != kPictureFrameTimer && wParam != kPictureBlinkTimer)) return false;
  OnTimer(wParam);
  *result = 0;
  return true;
}
