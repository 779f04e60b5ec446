// Track bar control: a horizontal slider reporting to its parent with
// WM_HSCROLL. The window class is registered by RegisterMeterClasses
// (metercontrols.h); the first pointer-sized slot of the window's extra bytes
// holds its CTrackBarState.
#pragma once
#include <windows.h>

#include "metercontrols.h"
#include "trackscale.h"

// Arrow-key auto-repeat states.
enum TrackBarArrowState : int {
  kArrowIdle = 0,
  kArrowPressed = 1,    // first press stepped once
  kArrowRepeating = 2,  // the timer steps in the held key's direction
  kArrowSwitched = 3,   // another arrow pressed while repeating took over
};

struct CTrackBarState {
  int thumbX = 0;  // client x of the thumb's centre
  int baselineY = 0;
  int high = 1;  // internal bounds; low is 0 after every range change
  int low = 0;
  int base = 0;  // external value of internal position 0
  int pos = 0;
  int prevPos = 0;
  int page = 1;
  int tickFlag = 0;
  int tickInterval = 1;
  int mark = 0;
  int secondLayout = 0;
  int enabled = 1;
  int focus = 0;
  int dragging = 0;
  int arrowState = kArrowIdle;
  int heldKey = 0;
  int keyHeld = 0;
  int offset[3] = {};  // size style offsets
  int thumbWidth = 0;
  int leftMargin = 0;
  int rightMargin = 0;
  CTrackScale scale;  // channel width, pixels per position, remainder divisors
  HHOOK hook = nullptr;
};

// The track bar's state record, or null before WM_CREATE / after WM_DESTROY.
CTrackBarState* TrackBarStateOf(HWND trackBar);
// Client x of the thumb centre at internal position `pos`.
int TrackBarPixelOf(const CTrackBarState& state, int pos);

LRESULT CALLBACK TrackBarWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
