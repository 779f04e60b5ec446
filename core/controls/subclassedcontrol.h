// CSubclassedControl: the base of the small controls that take over a
// control of a dialog template (a static, usually) and paint it themselves.
// It subclasses the window while the object lives, paints every pixel in
// Paint (no background erase), and lets go when the window is destroyed
// first, after which the object only waits for its owner to free it.
#pragma once
#include <windows.h>

class CSubclassedControl {
 public:
  virtual ~CSubclassedControl();
  CSubclassedControl(const CSubclassedControl&) = delete;
  CSubclassedControl& operator=(const CSubclassedControl&) = delete;

  HWND Hwnd() const { return m_hwnd; }

 protected:
  explicit CSubclassedControl(HWND hwnd) : m_hwnd(hwnd) {}
  // Starts the subclassing; false when the system refuses it.
  bool Subclass();
  // The whole client area into `dc`.
  virtual void Paint(HDC dc) = 0;
  // Any other message; true when handled, with its result in *result.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // The window is about to go (timers off, and the like).
  virtual void OnDestroy() {}

  HWND m_hwnd;

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
  bool m_subclassed = false;
};
