// The ink meter ("VEInkMeterLIB") and track bar ("VETrackBarLIB") window
// classes of monicore. Dialog templates of the driver's resource library
// place them; the code that shows such a dialog registers the classes with
// the module instance that holds the templates, and unregisters them after.
//
// Both controls take their commands as WM_USER messages: wParam is the
// command code, lParam its argument (a block for the ink meter).
#pragma once
#include <windows.h>

#include <cstdint>

inline constexpr char kInkMeterClassName[] = "VEInkMeterLIB";
inline constexpr char kTrackBarClassName[] = "VETrackBarLIB";

// Registers both classes local to `instance`; always returns 1. A class that
// is already registered there stays as it is.
int RegisterMeterClasses(HINSTANCE instance);
// Unregisters the ink meter class, then the track bar class.
void UnregisterMeterClasses(HINSTANCE instance);

// Ink meter command codes (WM_USER, wParam). Families: 0-3 and 19 one value
// (slot 1); 5-8 and 20 several inks; 9-12 one ink (slot [kind]); 13-16 and
// 18 one ink tank (slot [selected], height scaled); 21-25 cylinder.
enum InkMeterCommand : int {
  VIM_SINGLE_INIT = 0,     // short block: kind, resource module; slot 1 := 0
  VIM_SINGLE_VALUE = 1,    // long block: slot 1
  VIM_SINGLE_LOW = 2,      // slot 1 := 5, warning mark
  VIM_SINGLE_OUT = 3,      // slot 1 := 0, error mark
  VIM_BACKGROUND = 4,      // background only
  VIM_MULTI_INIT = 5,      // short block: kind (segment layout), module; slots 2-7 := 0
  VIM_MULTI_VALUE = 6,     // long block: the multi range
  VIM_MULTI_LOW = 7,       // kinds 2, 3: as 6; other kinds: multi range := 5
  VIM_MULTI_OUT = 8,       // multi range := 0
  VIM_INK_INIT = 9,        // short block: kind, module; slot [kind] := 0
  VIM_INK_VALUE = 10,      // long block: slot [kind]
  VIM_INK_LOW = 11,        // long block: slot [kind], warning mark and label
  VIM_INK_OUT = 12,        // slot [kind] := 0, error mark
  VIM_TANK_INIT = 13,      // long block: kind, selected, height %, flag A bottom-align, flag B click ID
  VIM_TANK_VALUE = 14,     // long block: slot [selected]
  VIM_TANK_LOW = 15,       // long block: slot [selected]; label flag := flag A
  VIM_TANK_OUT = 16,       // slot [selected] := 0
  VIM_NO_LABEL = 17,       // label flag := 0
  VIM_TANK_FLAGGED = 18,   // long block: slot [selected]; flag A show mark, flag B error mark
  VIM_SINGLE_FLAGGED = 19, // long block: slot 1; flags as 18
  VIM_MULTI_FLAGGED = 20,  // long block: multi range; flags as 18
  VIM_CYL_INIT = 21,       // as 13, drawn as a cylinder
  VIM_CYL_VALUE = 22,      // as 14
  VIM_CYL_LOW = 23,        // as 15
  VIM_CYL_OUT = 24,        // slot [selected] := 1
  VIM_CYL_FLAGGED = 25,    // as 18
  VIM_SET_BACKGROUND = 26, // first int32 of lParam: background colour; opaque from now on
  VIM_GREY_BLACK = 27,     // black ink of code 18 drawn light grey
};

// lParam of codes 0, 5 and 9.
struct InkMeterShortBlock {
  int32_t kind;
  HMODULE module;  // source of the mark bitmaps
};

// lParam of the other codes that read a block. Senders zero it before
// filling it. slots[k - 1] is slot k; the meter reads slots 1 to 12.
struct InkMeterLongBlock {
  int32_t kind;
  int32_t slots[63];
  HMODULE module;
  int32_t selected;
  int32_t tankHeightPercent;
  int32_t flagA;
  int32_t flagB;
};

// Ink colour codes (the kind of the single-ink forms).
enum InkKind : int {
  INK_BLACK = 1,
  INK_CYAN = 2,
  INK_MAGENTA = 3,
  INK_YELLOW = 4,
  INK_LIGHT_CYAN = 5,
  INK_LIGHT_MAGENTA = 6,
  INK_DARK_YELLOW = 7,
  INK_GREY = 8,
  INK_RED = 9,
  INK_BLUE = 10,
  INK_LIGHT_GREY = 11,
  INK_PALE_GREY = 12,
};

// Mark bitmaps in the resource module: each in four sizes, largest first, at
// ID, ID + 4, ID + 8 and ID + 12; the mask of each image at its ID + 2.
inline constexpr int kMarkWarningId = 15000;
inline constexpr int kMarkErrorId = 15001;

// Track bar command codes (WM_USER, wParam); lParam is the argument.
// External values are the base (low bound) plus the internal position.
enum TrackBarCommand : int {
  VTB_SETRANGE = 0,         // low word: low, high word: high
  VTB_SETPAGESIZE = 1,
  VTB_SETPOS = 2,           // out of range: lowest position; never notifies
  VTB_GETPOS = 3,
  VTB_SETTICKS = 4,         // 1: draw a tick at every interval
  VTB_SETMARK = 5,          // returns 1 when within the range
  VTB_SETTICKINTERVAL = 6,
  VTB_STEP = 7,             // 0: towards low, 1: towards high; notifies
  VTB_SETHIGH = 8,          // keeps the low bound
  VTB_GETHIGH = 9,
  VTB_SECONDLAYOUT = 11,    // WM_HSCROLL carries (position, SB_ENDSCROLL) and the handle
};

// Auto-repeat timer of a held arrow key.
inline constexpr UINT_PTR kTrackBarRepeatTimer = 99;
inline constexpr UINT kTrackBarRepeatMs = 100;
