// Link text: a static control of a dialog template shown as an orange
// label in bold 9-point type, with string 31299 of the resource library as
// its text and a hand cursor; a click reaches the dialog as WM_COMMAND with
// the control's identifier (the template gives it SS_NOTIFY).
//
//   auto link = CLinkText::Attach(GetDlgItem(dialog, 388), resources);
//   if (!link) ... the string is missing: the control stays hidden
//
// Dialog thread only; the object owns its font and brush.
#pragma once
#include <windows.h>

#include <memory>
#include <string>

#include "foundation/scopedwin.h"
#include "subclassedcontrol.h"

inline constexpr int kLinkTextStringId = 31299;
inline constexpr COLORREF kLinkTextColour = RGB(255, 204, 0);

class CLinkText : public CSubclassedControl {
 public:
  // Null when `control` is not a window or the string is missing.
  static std::unique_ptr<CLinkText> Attach(HWND control, HMODULE resources);
  ~CLinkText() override;

  HFONT Font() const { return static_cast<HFONT>(m_font.Get()); }

 private:
  explicit CLinkText(HWND hwnd) : CSubclassedControl(hwnd) {}
  void Paint(HDC dc) override;
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CScopedGdiObject m_font;
  CScopedGdiObject m_brush;
};
