// Ink meter control: state record, commands and painting. The window class
// is registered by RegisterMeterClasses (metercontrols.h); the first
// pointer-sized slot of the window's extra bytes holds its CInkMeterState.
#pragma once
#include <windows.h>

#include "metercontrols.h"

inline constexpr int kInkMeterSlots = 12;

struct CInkMeterState {
  int kind = 0;
  int slot[kInkMeterSlots + 1] = {};  // slot[1] .. slot[12]; slot[0] unused
  int lastCommand = -1;  // no command yet: only the background is drawn
  int enabled = 1;
  HMODULE resource = nullptr;
  int selected = 0;
  int tankHeightPercent = 0;
  int bottomAlign = 0;
  int clickCommandId = -1;
  int labelFlag = 1;
  int showMark = 0;
  int markIsError = 0;
  COLORREF background = RGB(0, 128, 128);
  int opaque = 0;
  int greyBlack = 0;
  HPALETTE greyPalette = nullptr;
  RECT client = {};
  // Computed while drawing: the mark that was placed and the label strip.
  int markId = 0;
  int markSize = 0;
  POINT markPos = {};
  RECT labelRect = {};
};

// Applies command `code` with its block (may be null: nothing is read) to
// the state; the window's part (repaint, enabling) is done by the caller.
void ApplyInkMeterCommand(CInkMeterState& state, int code, const void* block);
// The value the fill height and the label show for the last command.
int InkMeterDisplayedValue(const CInkMeterState& state);
// Fill colour of an ink kind for the single-ink forms.
COLORREF InkMeterColour(const CInkMeterState& state, int kind);
// The meter's state record, or null before WM_CREATE / after WM_DESTROY.
CInkMeterState* InkMeterStateOf(HWND meter);

LRESULT CALLBACK InkMeterWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Draws the meter into `dc` (its client area), off-screen first.
void PaintInkMeter(HWND hwnd, CInkMeterState& state, HDC dc);
