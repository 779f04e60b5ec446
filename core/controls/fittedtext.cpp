/*
 * Shortens a text with a trailing "..." so that it fits a pixel width. FitTextToWidth measures
 * prefixes with GetTextExtentPoint32W and binary searches for the longest one that fits beside the
 * ellipsis. SetFittedText selects the control's own font for that measurement and sets the text
 * only when it changed.
 */
#include "fittedtext.h"

namespace {

int TextWidth(HDC dc, const wchar_t* text, size_t length) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, static_cast<int>(length), &size);
  return size.cx;
}

bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::wstring FitTextToWidth(HDC dc, const std::wstring& text, int width) {
  if (TextWidth(dc, text.c_str(), text.size()) <= width) return text;
  static const wchar_t kEllipsis[] = L"...";
  // The room can be negative for a narrow control. Then low stays 0 and the result is "..." alone.
  const int room = width - TextWidth(dc, kEllipsis, 3);
  // Binary search for the longest start that fits in the room left.
  size_t low = 0, high = text.size();
  while (low < high) {
    // Rounding the midpoint up keeps low = mid making progress. The search relies on prefix widths
    // growing with length.
    const size_t mid = (low + high + 1) / 2;
    if (TextWidth(dc, text.c_str(), mid) <= room) low = mid;
    else high = mid - 1;
  }
  // Stopping on a low surrogate would keep only the high half of a pair, so the cut moves one
  // character earlier.
  if (low > 0 && low < text.size() && IsLowSurrogate(text[low])) --low;
  return text.substr(0, low) + kEllipsis;
}

void SetFittedText(HWND control, const std::wstring& text) {
  if (!control) return;
  RECT client{};
  GetClientRect(control, &client);
  std::wstring fitted = text;
  if (HDC dc = GetDC(control)) {
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0));
    // Without a font reply (zero), the measurement uses the DC's default font.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    fitted = FitTextToWidth(dc, text, client.right - client.left);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
  }
  wchar_t current[1024];
  const int n = GetWindowTextW(control, current, 1024);
  // An unchanged text is not set again.
  if (fitted != std::wstring(current, n > 0 ? n : 0)) SetWindowTextW(control, fitted.c_str());
}
