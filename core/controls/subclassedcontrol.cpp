/*
 * Ties a C++ object to an existing window through a comctl32 window subclass. The object pointer
 * is passed as the reference data, so Proc can send paint, destroy and other messages to the
 * virtual members.
 */
#include "subclassedcontrol.h"

#include <commctrl.h>

namespace {
constexpr UINT_PTR kSubclassId = 0x53544D43u;  // "STMC"
}  // namespace

CSubclassedControl::~CSubclassedControl() {
  if (m_hwnd && m_subclassed) {
    // Repainting with erase lets the window draw itself again through its own procedure.
    RemoveWindowSubclass(m_hwnd, &Proc, kSubclassId);
    InvalidateRect(m_hwnd, nullptr, TRUE);
  }
}

bool CSubclassedControl::Subclass() {
  m_subclassed = m_hwnd && SetWindowSubclass(m_hwnd, &Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  return m_subclassed;
}

bool CSubclassedControl::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

LRESULT CALLBACK CSubclassedControl::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                          DWORD_PTR data) {
  auto* self = reinterpret_cast<CSubclassedControl*>(data);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // Paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      self->Paint(dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      self->OnDestroy();
      RemoveWindowSubclass(hwnd, &Proc, kSubclassId);
      // With m_hwnd and m_subclassed cleared, the destructor and the derived classes' timer calls
      // have nothing left to do.
      self->m_hwnd = nullptr;
      self->m_subclassed = false;
      break;
    default: {
      LRESULT result = 0;
      if (self->OnMessage(message, wParam, lParam, &result)) return result;
      break;
    }
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}
