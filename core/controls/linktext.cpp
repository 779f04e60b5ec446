/*
 * Attaches link behaviour to an existing static control. Attach loads the text, creates a bold
 * 9-point font and an orange brush, and subclasses the control; only after that succeeds does it
 * set the font and text. Paint fills the client area with the brush and draws the window text
 * centred in black. OnMessage handles WM_SETCURSOR with the hand cursor and leaves every other
 * message to the base class.
 */
#include "linktext.h"

#include "foundation/resstring.h"

std::unique_ptr<CLinkText> CLinkText::Attach(HWND control, HMODULE resources) {
  if (!IsWindow(control)) return nullptr;
  const std::wstring text = LoadResourceString(resources, kLinkTextStringId);
  if (text.empty()) return nullptr;
  std::unique_ptr<CLinkText> link(new CLinkText(control));
  HDC screen = GetDC(nullptr);
  // A negative height asks for the character height: 9 points at 96 dpi gives -12.
  const int height = -MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  link->m_font.Reset(CreateFontW(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif"));
  link->m_brush.Reset(CreateSolidBrush(kLinkTextColour));
  if (!link->Subclass()) return nullptr;
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(link->m_font.Get()), FALSE);
  SetWindowTextW(control, text.c_str());
  return link;
}

CLinkText::~CLinkText() {
  if (m_hwnd) SendMessageW(m_hwnd, WM_SETFONT, 0, FALSE);  // the font goes with this object
}

void CLinkText::Paint(HDC dc) {
  RECT client;
  GetClientRect(m_hwnd, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(m_brush.Get()));
  wchar_t text[256];
  // Text beyond 255 characters is cut off, and DT_END_ELLIPSIS shortens what still doesn't fit.
  const int n = GetWindowTextW(m_hwnd, text, 256);
  HGDIOBJ old = SelectObject(dc, m_font.Get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextW(dc, text, n, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

bool CLinkText::OnMessage(UINT message, WPARAM, LPARAM, LRESULT* result) {
  if (message != WM_SETCURSOR) return false;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  *result = TRUE;
  return true;
}
