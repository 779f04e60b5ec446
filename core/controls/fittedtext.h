// Fitted text: a one-line static whose text is shortened with "..." so that
// it fits the control's width in the control's font (document names, which
// can be of any length).
//
//   SetFittedText(GetDlgItem(dialog, 300), documentName);
#pragma once
#include <windows.h>

#include <string>

// The longest start of `text` that, followed by "...", is at most `width`
// pixels wide in the font selected into `dc`; the text itself when it fits.
// Never cuts between the halves of a surrogate pair.
std::wstring FitTextToWidth(HDC dc, const std::wstring& text, int width);

// Sets the control's text to `text` fitted to its client width.
void SetFittedText(HWND control, const std::wstring& text);
