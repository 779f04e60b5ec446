/*
 * Implements the track bar window class, keeping a heap CTrackBarState in the window's first extra
 * slot from WM_CREATE to WM_DESTROY. Positions are internal, from 0 to high, and the value seen
 * outside is base plus position. WM_USER commands go through OnCommand, while keys, mouse and the
 * repeat timer move the thumb through MoveTo, which repaints the crossed span and sends WM_HSCROLL
 * to the parent. A thread message-filter hook passes arrow keys to the track bar before dialog
 * navigation sees them, and a small state machine (idle, pressed, repeating, switched) drives the
 * 100 ms auto-repeat. Painting goes through an off-screen image.
 */
#include "trackbar.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <new>

#include "foundation/diaglog.h"
#include "gdidraw.h"

using namespace controls_draw;

namespace {

// VK_LEFT, VK_UP, VK_RIGHT and VK_DOWN are consecutive, so the range test takes all four; right
// and down move towards high.
bool IsArrowKey(WPARAM vk) { return vk >= VK_LEFT && vk <= VK_DOWN; }
bool TowardsHigh(WPARAM vk) { return vk == VK_RIGHT || vk == VK_DOWN; }

bool IsTrackBarWindow(HWND hwnd) {
  char name[32];
  return hwnd && GetClassNameA(hwnd, name, sizeof(name)) > 0 && lstrcmpiA(name, kTrackBarClassName) == 0;
}

// Dialog loops move the focus on arrow keys; the filter hands the key to the
// track bar first, which keeps the focus (see WM_KILLFOCUS). Every track bar
// installs one; when a dialog holds several, each sees the key and the
// repeated delivery is absorbed by the arrow-key states.
LRESULT CALLBACK TrackBarMsgFilter(int code, WPARAM wParam, LPARAM lParam) {
  // Negative codes are only passed on; an arrow key-down aimed at a track bar is sent to it, and
  // the message still continues to the next hook and the dialog.
  if (code >= 0 && lParam) {
    const MSG* msg = reinterpret_cast<const MSG*>(lParam);
    if (msg->message == WM_KEYDOWN && IsArrowKey(msg->wParam) && IsTrackBarWindow(msg->hwnd))
      SendMessageA(msg->hwnd, WM_KEYDOWN, msg->wParam, msg->lParam);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

HHOOK InstallFilterHook(HINSTANCE instance) {
  // The hook is limited to the calling thread and is removed at WM_DESTROY.
  HHOOK hook = SetWindowsHookExW(WH_MSGFILTER, TrackBarMsgFilter, instance, GetCurrentThreadId());
  if (!hook) {
    CTraceScope trace(L"CTrackBar::InstallHook");
    trace.Write(L"Error : SetWindowsHookEx %lu\n", GetLastError());
  }
  return hook;
}

int ClientWidth(HWND hwnd) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  return rc.right - rc.left;
}

int ToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

void ChangeRange(HWND hwnd, CTrackBarState& s, int low, int high) {
  // An empty range becomes 0..1 and reversed bounds are swapped: (5, 3) gives base 3 and high 2.
  if (low == high) {
    low = 0;
    high = 1;
  } else if (low > high) {
    std::swap(low, high);
  }
  // Internally the range always starts at 0; the low bound survives as base.
  s.base = low;
  s.high = ToInt(static_cast<long long>(high) - low);
  s.low = 0;
  // The scale spreads the positions over the client width less the right margin and the thumb
  // width.
  s.scale.Compute(s.high, ClientWidth(hwnd) - s.rightMargin - s.thumbWidth);
}

int PositionAtPixel(const CTrackBarState& s, int x) { return s.scale.PositionAt(x - s.leftMargin); }

// State changes repaint the parent's area under the control, with erase.
void RepaintParentArea(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  if (!parent) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  RECT rc;
  GetWindowRect(hwnd, &rc);
  // The control's rectangle is converted to the parent's client coordinates, so the parent redraws
  // what lies under it.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  InvalidateRect(parent, &rc, TRUE);
}

void Notify(HWND hwnd, const CTrackBarState& s) {
  const int external = s.base + s.pos;
  WPARAM wParam;
  LPARAM lParam;
  if (s.secondLayout) {
    // Only the low 16 bits of the external value travel: here in the low word of wParam, with
    // SB_ENDSCROLL above it and the handle in lParam.
    wParam = MAKEWPARAM(external & 0xFFFF, SB_ENDSCROLL);
    lParam = reinterpret_cast<LPARAM>(hwnd);
  } else {
    // The default layout sends SB_LINELEFT and packs the value into the low word of lParam and the
    // low 16 bits of the handle into its high word.
    wParam = SB_LINELEFT;
    const DWORD packed = MAKELONG(external & 0xFFFF, reinterpret_cast<UINT_PTR>(hwnd) & 0xFFFF);
    lParam = static_cast<LPARAM>(static_cast<LONG>(packed));
  }
  SendMessageA(GetParent(hwnd), WM_HSCROLL, wParam, lParam);
}

// Moves the thumb to `pos`, repaints the span it crossed at once and tells
// the parent; nothing when the position stays.
void MoveTo(HWND hwnd, CTrackBarState& s, int pos) {
  if (pos == s.pos) return;
  const int oldX = s.thumbX;
  s.prevPos = s.pos;
  s.pos = pos;
  s.thumbX = TrackBarPixelOf(s, pos);
  RECT rc;
  GetClientRect(hwnd, &rc);
  // Example: a thumb width of 14, old x 40 and new x 60 give a reach of 8 and a repaint from 32 to
  // 69.
  const int reach = s.thumbWidth / 2 + 1;
  rc.left = std::min(oldX, s.thumbX) - reach;
  rc.right = std::max(oldX, s.thumbX) + reach + 1;
  InvalidateRect(hwnd, &rc, FALSE);
  // The crossed span is painted now, before the parent hears of the move; the notification comes
  // last because the parent may destroy the window.
  UpdateWindow(hwnd);
  Notify(hwnd, s);
}

// One position towards a bound (command 7); nothing at the bound.
void Step(HWND hwnd, CTrackBarState& s, bool towardsHigh) {
  if (towardsHigh ? s.pos >= s.high : s.pos <= s.low) return;
  MoveTo(hwnd, s, towardsHigh ? s.pos + 1 : s.pos - 1);
}

// A keyboard or timer step: one position, or while the thumb is dragged the
// position nearest to the pixel next to the thumb, which is the same
// position when positions are wider than a pixel.
void KeyStep(HWND hwnd, CTrackBarState& s, bool towardsHigh) {
  if (!s.dragging) {
    Step(hwnd, s, towardsHigh);
    return;
  }
  if (towardsHigh ? s.pos >= s.high : s.pos <= s.low) return;
  // When positions are narrower than a pixel, the next pixel can skip several positions; the clamp
  // keeps the result in 0..high.
  const int x = TrackBarPixelOf(s, s.pos) + (towardsHigh ? 1 : -1);
  MoveTo(hwnd, s, std::clamp(PositionAtPixel(s, x), s.low, s.high));
}

void MoveByPage(HWND hwnd, CTrackBarState& s, bool towardsHigh) {
  // The sum is computed in 64 bits so a large page cannot overflow: pos 5, page 10 and high 12
  // land on 12.
  const long long target = towardsHigh ? std::min<long long>(static_cast<long long>(s.pos) + s.page, s.high)
                                       : std::max<long long>(static_cast<long long>(s.pos) - s.page, s.low);
  MoveTo(hwnd, s, static_cast<int>(std::clamp<long long>(target, s.low, s.high)));
}

void StopAutoRepeat(HWND hwnd, CTrackBarState& s) {
  KillTimer(hwnd, kTrackBarRepeatTimer);
  s.arrowState = kArrowIdle;
  s.keyHeld = 0;
}

void EndDrag(HWND hwnd, CTrackBarState& s) {
  if (!s.dragging) return;
  s.dragging = 0;
  if (GetCapture() == hwnd) ReleaseCapture();
}

// The step comes last in each branch: it notifies the parent, which may
// destroy the control (and this state) before the call returns.
void OnArrowDown(HWND hwnd, CTrackBarState& s, WPARAM vk, LPARAM lParam) {
  s.keyHeld = 1;
  // Bit 30 of lParam is set when the key was already down, that is, on a system auto-repeat.
  const bool repeat = (lParam & (1 << 30)) != 0;
  switch (s.arrowState) {
    case kArrowIdle:
      // The first press steps once; a repeat with no recorded press is ignored.
      if (repeat) break;
      s.heldKey = static_cast<int>(vk);
      s.arrowState = kArrowPressed;
      KeyStep(hwnd, s, TowardsHigh(vk));
      break;
    case kArrowPressed:
      if (repeat && static_cast<int>(vk) == s.heldKey) {
        // The system's repeats do not step themselves; from here on the 100 ms timer does the
        // stepping.
        s.arrowState = kArrowRepeating;
        SetTimer(hwnd, kTrackBarRepeatTimer, kTrackBarRepeatMs, nullptr);
      }
      break;
    case kArrowRepeating:
      if (static_cast<int>(vk) != s.heldKey) {
        // A second arrow pressed while repeating takes over the direction of the timer steps.
        s.arrowState = kArrowSwitched;
        s.heldKey = static_cast<int>(vk);
      }
      break;
    default: break;
  }
}

void OnArrowUp(HWND hwnd, CTrackBarState& s, WPARAM vk) {
  const bool held = static_cast<int>(vk) == s.heldKey;
  switch (s.arrowState) {
    case kArrowPressed:
      s.arrowState = kArrowIdle;
      s.keyHeld = 0;
      break;
    case kArrowRepeating:
      if (held) StopAutoRepeat(hwnd, s);
      break;
    // Releasing the newer key stops the repeat, while releasing the older one returns to plain
    // repeating with the newer key.
    case kArrowSwitched:
      if (held) StopAutoRepeat(hwnd, s);
      else s.arrowState = kArrowRepeating;
      break;
    default: break;
  }
}

void OnKeyDown(HWND hwnd, CTrackBarState& s, WPARAM vk, LPARAM lParam) {
  switch (vk) {
    case VK_PRIOR: MoveByPage(hwnd, s, false); break;
    case VK_NEXT: MoveByPage(hwnd, s, true); break;
    case VK_END: MoveTo(hwnd, s, s.high); break;
    case VK_HOME: MoveTo(hwnd, s, s.low); break;
    default:
      if (IsArrowKey(vk)) OnArrowDown(hwnd, s, vk, lParam);
      break;
  }
}

bool InThumb(const CTrackBarState& s, int x, int y) {
  // In the large layout the box is thumbX ± 5 with y from 2 to 22; the small layout (offsets 2, 3,
  // 4, baseline 7) gives thumbX ± 3 with y from 2 to 15.
  return x >= s.thumbX - 5 + s.offset[0] && x <= s.thumbX + 5 - s.offset[0] &&
         y >= s.baselineY + s.offset[1] - 8 && y <= s.baselineY - s.offset[2] + 12;
}

void OnLButtonDown(HWND hwnd, CTrackBarState& s, int x, int y) {
  // The focus first: a page move notifies the parent, which may destroy the
  // control.
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (InThumb(s, x, y)) {
    SetCapture(hwnd);
    s.dragging = 1;
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  } else {
    // A click off the thumb moves one page towards the side of the click.
    MoveByPage(hwnd, s, x > s.thumbX);
  }
}

void OnMouseMove(HWND hwnd, CTrackBarState& s, WPARAM keys, int x) {
  if (!s.dragging || !(keys & MK_LBUTTON)) return;
  // A drag beyond the thumb while it is at a bound is ignored.
  if ((x > s.thumbX && s.pos >= s.high) || (x < s.thumbX && s.pos <= s.low)) return;
  MoveTo(hwnd, s, PositionAtPixel(s, x));
}

LRESULT OnCommand(HWND hwnd, CTrackBarState& s, WPARAM code, LPARAM arg) {
  switch (code) {
    case VTB_SETRANGE:
      // The bounds are unsigned 16-bit words, from 0 to 65535.
      ChangeRange(hwnd, s, LOWORD(arg), HIWORD(arg));
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case VTB_SETPAGESIZE: s.page = static_cast<int>(arg); return 0;
    case VTB_SETPOS: {
      const long long v = static_cast<int>(arg);
      const long long internal = v - s.base;
      // A value outside base..base + high puts the thumb at the lowest position; prevPos follows,
      // and the parent is not told.
      s.pos = internal >= s.low && internal <= s.high ? static_cast<int>(internal) : s.low;
      s.prevPos = s.pos;
      s.thumbX = TrackBarPixelOf(s, s.pos);
      RepaintParentArea(hwnd);
      return 0;
    }
    case VTB_GETPOS: return s.base + s.pos;
    case VTB_SETTICKS:
      s.tickFlag = static_cast<int>(arg);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case VTB_SETMARK: {
      const long long m = static_cast<long long>(static_cast<int>(arg)) - s.base;
      InvalidateRect(hwnd, nullptr, FALSE);
      // The mark is kept when it is inside the range; otherwise it becomes -1. Paint draws a mark
      // tick only for a mark above 0.
      if (m >= s.low && m <= s.high) {
        s.mark = static_cast<int>(m);
        return 1;
      }
      s.mark = -1;
      return 0;
    }
    case VTB_SETTICKINTERVAL:
      s.tickInterval = static_cast<int>(arg);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case VTB_STEP:
      // Any other argument does nothing.
      if (arg == 0 || arg == 1) Step(hwnd, s, arg == 1);
      return 0;
    case VTB_SETHIGH:
      // The low bound stays at base; a new high below base swaps the two, and a high equal to base
      // resets the range to 0..1.
      ChangeRange(hwnd, s, s.base, static_cast<int>(arg));
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case VTB_GETHIGH: return s.base + s.high;
    case VTB_SECONDLAYOUT: s.secondLayout = 1; return 0;
    default: return 0;
  }
}

void PaintTrackBar(HWND hwnd, const CTrackBarState& s, HDC dc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const int w = rc.right;
  const int h = rc.bottom;
  if (w <= 0 || h <= 0) return;
  COffscreen image(dc, w, h);
  if (!image.IsValid()) return;
  HDC mem = image.Dc();
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const int by = s.baselineY;

  FillSolid(mem, 0, 0, w, h, kKeyColour);

  // Channel: a sunken groove.
  const int x0 = s.thumbWidth / 2;
  // The groove stops short of the right side by half a thumb plus the scale's final remainder.
  const int x1 = w - s.thumbWidth / 2 - s.scale.FinalRemainder() - 1;
  if (x1 > x0 + 1) {
    Line(mem, x0, by - 1, x1, by - 1, shadow);
    Line(mem, x0, by - 1, x0, by + 2, shadow);
    Line(mem, x0 + 1, by, x1 - 1, by, text);
    Line(mem, x0 + 1, by + 1, x1 - 1, by + 1, face);
    Line(mem, x0, by + 2, x1, by + 2, light);
    Line(mem, x1, by - 1, x1, by + 2, light);
  }

  // Ticks below the channel.
  const int ty = by - s.offset[2] + 14;
  {
    CScopedGdiObject pen(CreatePen(PS_SOLID, 1, text));
    HGDIOBJ old = pen ? SelectObject(mem, pen.Get()) : nullptr;
    auto tick = [&](int x, int length) {
      MoveToEx(mem, x, ty, nullptr);
      LineTo(mem, x, ty + length);
    };
    if (pen) {
      // Ticks run every interval from low up to, but not including, high, skipping an x already
      // drawn when positions share a pixel; both bounds get longer ticks.
      if (s.tickFlag == 1 && s.tickInterval > 0) {
        int lastX = INT_MIN;
        for (long long i = s.low; i < s.high; i += s.tickInterval) {
          const int x = TrackBarPixelOf(s, static_cast<int>(i));
          if (x != lastX) tick(x, 3);
          lastX = x;
        }
      }
      tick(TrackBarPixelOf(s, s.low), 4);
      tick(TrackBarPixelOf(s, s.high), 4);
      if (s.mark > 0) tick(TrackBarPixelOf(s, s.mark), 4);
      SelectObject(mem, old);
    }
  }

  // Thumb: a five-sided shape pointing down, centred on the thumb x.
  const int hw = s.thumbWidth / 2;
  const int cx = s.thumbX;
  const int left = cx - hw;
  const int right = cx + hw - 1;
  const int top = by + s.offset[1] - 8;
  const int bottom = by - s.offset[2] + 12;
  // Large layout: hw 7, top 2 and bottom 22, so the diagonals start at y 15 on the left and 16 on
  // the right and meet at the thumb's x at the bottom.
  const int leftDiag = bottom - hw;
  const int rightDiag = bottom - (hw - 1);
  POINT shape[5] = {{left, top}, {right, top}, {right, rightDiag}, {cx, bottom}, {left, leftDiag}};
  // An enabled thumb at rest gets a face-coloured band over the groove; a disabled or dragged
  // thumb is filled with a light and face checker.
  if (s.enabled && !s.dragging) FillSolid(mem, left + 1, by - 1, right, by + 3, face);
  else FillPolygonChecker(mem, shape, 5, light, face);
  Line(mem, left, top, right - 1, top, light);
  Line(mem, left, top, left, leftDiag, light);
  Line(mem, left, leftDiag, cx, bottom, light);
  Line(mem, left + 1, top + 1, right - 2, top + 1, face);
  Line(mem, left + 1, top + 1, left + 1, leftDiag - 1, face);
  Line(mem, right, top, right, rightDiag, text);
  Line(mem, right, rightDiag, cx, bottom, text);
  Line(mem, right - 1, top + 1, right - 1, rightDiag - 1, shadow);
  Line(mem, right - 1, rightDiag, cx, bottom - 1, shadow);

  if (s.focus) DrawFocusRect(mem, &rc);

  BitBlt(dc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
}

}  // namespace

CTrackBarState* TrackBarStateOf(HWND trackBar) {
  // This reads the first pointer-sized extra slot, which is null before WM_CREATE stores the state
  // and after WM_DESTROY clears it.
  return reinterpret_cast<CTrackBarState*>(GetWindowLongPtrA(trackBar, 0));
}

int TrackBarPixelOf(const CTrackBarState& s, int pos) { return s.leftMargin + s.scale.Offset(pos); }

LRESULT CALLBACK TrackBarWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CTrackBarState* s = TrackBarStateOf(hwnd);
  switch (message) {
    case WM_CREATE: {
      auto* state = new (std::nothrow) CTrackBarState();
      if (!state) {
        CTraceScope trace(L"CTrackBar::OnCreate");
        trace.Write(L"Error : no memory for the track bar state\n");
        return -1;
      }
      RECT rc;
      GetClientRect(hwnd, &rc);
      // Clients taller than 22 pixels get the large layout; smaller ones get the compact layout,
      // whose offsets narrow the thumb's hit box.
      if (rc.bottom - rc.top > 22) {
        state->thumbWidth = 14;
        state->rightMargin = 10;
        state->leftMargin = 12;
        state->baselineY = 10;
      } else {
        state->thumbWidth = 8;
        state->rightMargin = 6;
        state->leftMargin = 7;
        state->offset[0] = 2;
        state->offset[1] = 3;
        state->offset[2] = 4;
        state->baselineY = 7;
      }
      ChangeRange(hwnd, *state, 0, 1);
      state->thumbX = TrackBarPixelOf(*state, 0);
      state->hook = InstallFilterHook(reinterpret_cast<const CREATESTRUCTA*>(lParam)->hInstance);
      // The state is stored last, so a failed allocation leaves no state behind, and returning -1
      // makes creation fail.
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
      return 0;
    }
    case WM_DESTROY:
      if (s) {
        StopAutoRepeat(hwnd, *s);
        EndDrag(hwnd, *s);
        if (s->hook) UnhookWindowsHookEx(s->hook);
        // The slot is cleared before the delete, so any later message sees no state.
        SetWindowLongPtrA(hwnd, 0, 0);
        delete s;
      }
      return 0;
    case WM_USER:
      return s ? OnCommand(hwnd, *s, wParam, lParam) : 0;
    case WM_KEYDOWN:
      if (s) OnKeyDown(hwnd, *s, wParam, lParam);
      return 0;
    case WM_KEYUP:
      if (s && IsArrowKey(wParam)) OnArrowUp(hwnd, *s, wParam);
      return 0;
    case WM_TIMER:
      if (s && wParam == kTrackBarRepeatTimer) {
        // Only the repeating states step, so a timer message that arrives after StopAutoRepeat
        // does nothing.
        if (s->arrowState == kArrowRepeating || s->arrowState == kArrowSwitched)
          KeyStep(hwnd, *s, TowardsHigh(s->heldKey));
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      if (s) OnLButtonDown(hwnd, *s, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (s) OnMouseMove(hwnd, *s, wParam, GET_X_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      if (s && s->dragging) {
        EndDrag(hwnd, *s);
        RepaintParentArea(hwnd);
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (a menu, a message box, a drag of
      // another control): the drag is over.
      if (s && s->dragging && reinterpret_cast<HWND>(lParam) != hwnd) {
        s->dragging = 0;
        RepaintParentArea(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      if (!s) break;
      // keyHeld here means the focus came back through the SetFocus in WM_KILLFOCUS, so the flag
      // is cleared and no focus repaint happens.
      if (s->keyHeld) {
        s->keyHeld = 0;
      } else {
        s->focus = 1;
        RepaintParentArea(hwnd);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!s) break;
      if (s->keyHeld) {
        // An arrow key that the dialog turned into a focus move: keep it.
        SetFocus(hwnd);
        return 0;
      }
      StopAutoRepeat(hwnd, *s);
      EndDrag(hwnd, *s);
      s->focus = 0;
      RepaintParentArea(hwnd);
      return 0;
    case WM_ENABLE:
      if (!s) break;
      s->enabled = wParam ? 1 : 0;
      RepaintParentArea(hwnd);
      return 0;
    case WM_PAINT: {
      if (!s) break;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintTrackBar(hwnd, *s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
