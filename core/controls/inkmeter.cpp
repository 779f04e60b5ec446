/*
 * Keeps an ink meter's state in step with numbered commands sent as WM_USER messages. The window
 * procedure stores wParam as the last command and re-enables the meter. It hands lParam to
 * ApplyInkMeterCommand as an optional data block, then asks for a repaint. The state record is
 * allocated on WM_CREATE, published in the window's first extra pointer slot and freed on
 * WM_DESTROY; every handler reads it through InkMeterStateOf and skips its work while it is null.
 * InkMeterDisplayedValue and InkMeterColour turn the stored slots and kind into the level and
 * colour the painter draws.
 */
#include "inkmeter.h"

#include <algorithm>
#include <new>

#include "foundation/diaglog.h"

namespace {

// Pointer to slot k only when k is in 1..kInkMeterSlots, null otherwise, so a kind or selection
// out of range writes nothing; SlotValue reads 0 in the same case.
int* Slot(CInkMeterState& s, int k) { return k >= 1 && k <= kInkMeterSlots ? &s.slot[k] : nullptr; }
int SlotValue(const CInkMeterState& s, int k) { return k >= 1 && k <= kInkMeterSlots ? s.slot[k] : 0; }
// Block slot k (1 to 63); the meter never reads beyond its own twelve.
int BlockSlot(const InkMeterLongBlock& b, int k) { return k >= 1 && k <= kInkMeterSlots ? b.slots[k - 1] : 0; }

// Guarded write: a selection of 0 or 13 leaves every slot unchanged.
void SetSlot(CInkMeterState& s, int k, int value) {
  if (int* p = Slot(s, k)) *p = value;
}

// Slots 2 to 6, or 2 to 7 for kind 7.
int MultiRangeEnd(const CInkMeterState& s) { return s.kind == INK_DARK_YELLOW ? 7 : 6; }

// Copies block slots 2 through MultiRangeEnd into the same state slots; slot 7 is taken only for
// INK_DARK_YELLOW, otherwise it keeps its previous value.
void CopyMultiRange(CInkMeterState& s, const InkMeterLongBlock& b) {
  for (int k = 2; k <= MultiRangeEnd(s); ++k) s.slot[k] = BlockSlot(b, k);
}
void FillMultiRange(CInkMeterState& s, int value) {
  for (int k = 2; k <= MultiRangeEnd(s); ++k) s.slot[k] = value;
}

// Only the init commands read the short block layout; a null block leaves kind and resource as
// they were.
void ApplyShortBlock(CInkMeterState& s, const InkMeterShortBlock* b) {
  if (!b) return;
  s.kind = b->kind;
  s.resource = b->module;
}

}  // namespace

// The same pointer is viewed as both block layouts, and each case reads only the layout it needs.
void ApplyInkMeterCommand(CInkMeterState& s, int code, const void* block) {
  const auto* shortBlock = static_cast<const InkMeterShortBlock*>(block);
  const auto* b = static_cast<const InkMeterLongBlock*>(block);
  switch (code) {
    case VIM_SINGLE_INIT:
      ApplyShortBlock(s, shortBlock);
      s.slot[1] = 0;
      break;
    case VIM_SINGLE_VALUE:
      if (b) s.slot[1] = BlockSlot(*b, 1);
      break;
    // Low and out states of the single form use fixed levels, 5 and 0, whatever the block holds.
    case VIM_SINGLE_LOW: s.slot[1] = 5; break;
    case VIM_SINGLE_OUT: s.slot[1] = 0; break;
    case VIM_MULTI_INIT:
      ApplyShortBlock(s, shortBlock);
      // Init zeroes slots 2 through 7 for every kind, while the value commands stop at 6 unless
      // the kind is INK_DARK_YELLOW.
      for (int k = 2; k <= 7; ++k) s.slot[k] = 0;
      break;
    case VIM_MULTI_VALUE:
      if (b) CopyMultiRange(s, *b);
      break;
    case VIM_MULTI_LOW:
      // Cyan and magenta meters get real levels from the block on the low command; other kinds
      // show a fixed 5 in each multi slot.
      if (s.kind == INK_CYAN || s.kind == INK_MAGENTA) {
        if (b) CopyMultiRange(s, *b);
      } else {
        FillMultiRange(s, 5);
      }
      break;
    case VIM_MULTI_OUT: FillMultiRange(s, 0); break;
    case VIM_INK_INIT:
      ApplyShortBlock(s, shortBlock);
      // The single-ink forms keep their level in the slot numbered by the kind, so a kind outside
      // 1..12 makes these commands change no slot.
      SetSlot(s, s.kind, 0);
      break;
    case VIM_INK_VALUE:
    case VIM_INK_LOW:
      if (b) SetSlot(s, s.kind, BlockSlot(*b, s.kind));
      break;
    case VIM_INK_OUT: SetSlot(s, s.kind, 0); break;
    case VIM_TANK_INIT:
    case VIM_CYL_INIT:
      // The kind is stored first, then the newly selected slot is cleared before selected itself
      // is updated; flagA and flagB carry the bottom alignment and the click command id.
      if (!b) break;
      s.kind = b->kind;
      SetSlot(s, b->selected, 0);
      s.resource = b->module;
      s.selected = b->selected;
      s.tankHeightPercent = b->tankHeightPercent;
      s.bottomAlign = b->flagA;
      s.clickCommandId = b->flagB;
      break;
    case VIM_TANK_VALUE:
    case VIM_CYL_VALUE:
      if (b) SetSlot(s, s.selected, BlockSlot(*b, s.selected));
      break;
    case VIM_TANK_LOW:
    case VIM_CYL_LOW:
      if (!b) break;
      SetSlot(s, s.selected, BlockSlot(*b, s.selected));
      // The low command also sets labelFlag from flagA; VIM_NO_LABEL is the only other command
      // that changes it.
      s.labelFlag = b->flagA;
      break;
    case VIM_TANK_OUT: SetSlot(s, s.selected, 0); break;
    case VIM_NO_LABEL: s.labelFlag = 0; break;
    case VIM_TANK_FLAGGED:
    case VIM_CYL_FLAGGED:
      if (!b) break;
      SetSlot(s, s.selected, BlockSlot(*b, s.selected));
      s.showMark = b->flagA;
      s.markIsError = b->flagB;
      break;
    case VIM_SINGLE_FLAGGED:
      if (!b) break;
      s.slot[1] = BlockSlot(*b, 1);
      s.showMark = b->flagA;
      s.markIsError = b->flagB;
      break;
    case VIM_MULTI_FLAGGED:
      if (!b) break;
      CopyMultiRange(s, *b);
      s.showMark = b->flagA;
      s.markIsError = b->flagB;
      break;
    // The cylinder's out command leaves 1, not 0, in the selected slot.
    case VIM_CYL_OUT: SetSlot(s, s.selected, 1); break;
    case VIM_SET_BACKGROUND:
      // lParam points at a 32-bit colour; setting it also makes the meter opaque, so Repaint
      // invalidates only the meter and the painter copies the whole image.
      if (!block) break;
      s.background = static_cast<COLORREF>(*static_cast<const int32_t*>(block));
      s.opaque = 1;
      break;
    case VIM_GREY_BLACK: s.greyBlack = 1; break;
    default: break;
  }
  // Every command ends with all slots clamped to 0..100, so block values such as 150 or -3 are
  // stored as 100 or 0.
  for (int k = 1; k <= kInkMeterSlots; ++k) s.slot[k] = std::clamp(s.slot[k], 0, 100);
}

// The slot read depends on the family of lastCommand: slot 1 for single, the kind's slot for
// single-ink, the selected slot for tank and cylinder; any other code, including -1 before the
// first command, gives 0.
int InkMeterDisplayedValue(const CInkMeterState& s) {
  const int code = s.lastCommand;
  if ((code >= VIM_SINGLE_INIT && code <= VIM_SINGLE_OUT) || code == VIM_SINGLE_FLAGGED) return s.slot[1];
  if ((code >= VIM_MULTI_INIT && code <= VIM_MULTI_OUT) || code == VIM_MULTI_FLAGGED) {
    // Cyan and magenta meters show the lower of the kind's own slot and the slot three above it:
    // with 40 and 25 stored, 25 is shown.
    if (s.kind == INK_CYAN || s.kind == INK_MAGENTA) return std::min(s.slot[s.kind], s.slot[s.kind + 3]);
    // Other kinds take the lowest of slots 2 through last: last is 5 for INK_LIGHT_CYAN and
    // INK_GREY, else the kind capped at 12, lifted to 2 when below 3; a kind of value 6 that is
    // neither named kind reads slots 2 to 6.
    int last = s.kind == INK_LIGHT_CYAN || s.kind == INK_GREY ? 5 : std::min(s.kind, kInkMeterSlots);
    if (last < 3) last = 2;
    int lowest = s.slot[2];
    for (int k = 3; k <= last; ++k) lowest = std::min(lowest, s.slot[k]);
    return lowest;
  }
  if (code >= VIM_INK_INIT && code <= VIM_INK_OUT) return SlotValue(s, s.kind);
  if ((code >= VIM_TANK_INIT && code <= VIM_TANK_OUT) || code == VIM_TANK_FLAGGED ||
      (code >= VIM_CYL_INIT && code <= VIM_CYL_FLAGGED))
    return SlotValue(s, s.selected);
  return 0;
}

// Black turns light grey only when the last command is VIM_TANK_FLAGGED and VIM_GREY_BLACK has
// been received; unknown kinds draw black.
COLORREF InkMeterColour(const CInkMeterState& s, int kind) {
  switch (kind) {
    case INK_BLACK:
      return s.lastCommand == VIM_TANK_FLAGGED && s.greyBlack ? RGB(192, 192, 192) : RGB(0, 0, 0);
    case INK_CYAN: return RGB(0, 255, 255);
    case INK_MAGENTA: return RGB(255, 0, 255);
    case INK_YELLOW: return RGB(255, 255, 0);
    case INK_LIGHT_CYAN: return RGB(128, 255, 255);
    case INK_LIGHT_MAGENTA: return RGB(255, 128, 255);
    case INK_DARK_YELLOW: return RGB(128, 128, 0);
    case INK_GREY: return RGB(128, 128, 128);
    case INK_RED: return RGB(255, 0, 80);
    case INK_BLUE: return RGB(80, 0, 255);
    case INK_LIGHT_GREY: return RGB(192, 192, 192);
    case INK_PALE_GREY: return RGB(196, 196, 196);
    default: return RGB(0, 0, 0);
  }
}

CInkMeterState* InkMeterStateOf(HWND meter) {
  return reinterpret_cast<CInkMeterState*>(GetWindowLongPtrA(meter, 0));
}

namespace {

// 64 greys, entry i = i * 255 / 64 rounded.
HPALETTE CreateGreyPalette() {
  struct {
    WORD version;
    WORD count;
    PALETTEENTRY entries[64];
  } pal{};
  // 0x300 is the LOGPALETTE version; the local struct matches LOGPALETTE's layout with room for 64
  // entries, e.g. i = 1 gives (255 + 32) / 64 = 4 and i = 63 gives 251.
  pal.version = 0x300;
  pal.count = 64;
  for (int i = 0; i < 64; ++i) {
    const BYTE v = static_cast<BYTE>((i * 255 + 32) / 64);
    pal.entries[i] = PALETTEENTRY{v, v, v, 0};
  }
  return CreatePalette(reinterpret_cast<LOGPALETTE*>(&pal));
}

// Transparent parts show the parent, so the parent repaints the area first.
void Repaint(HWND hwnd, const CInkMeterState& s) {
  HWND parent = GetParent(hwnd);
  if (s.opaque || !parent) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return;
  }
  RECT rc;
  GetWindowRect(hwnd, &rc);
  // The two corners of the RECT are mapped as two POINTs from screen to parent coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
  InvalidateRect(parent, &rc, TRUE);
}

}  // namespace

LRESULT CALLBACK InkMeterWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CInkMeterState* s = InkMeterStateOf(hwnd);
  switch (message) {
    case WM_CREATE: {
      // A failed allocation is traced, and returning -1 makes window creation fail.
      auto* state = new (std::nothrow) CInkMeterState();
      if (!state) {
        CTraceScope trace(L"CInkMeter::OnCreate");
        trace.Write(L"Error : no memory for the meter state\n");
        return -1;
      }
      // The client rect and palette are filled in before the pointer is published in the window's
      // extra bytes.
      GetClientRect(hwnd, &state->client);
      state->greyPalette = CreateGreyPalette();
      SetWindowLongPtrA(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
      return 0;
    }
    case WM_DESTROY:
      if (s) {
        // The pointer is cleared before the delete so any later message sees null and is passed to
        // default handling.
        SetWindowLongPtrA(hwnd, 0, 0);
        if (s->greyPalette) DeleteObject(s->greyPalette);
        delete s;
      }
      return 0;
    case WM_SIZE:
      if (s) GetClientRect(hwnd, &s->client);
      break;
    case WM_ENABLE:
      if (!s) break;
      s->enabled = wParam ? 1 : 0;
      // Disabling zeroes every slot; enabling again restores nothing, so the levels stay 0 until
      // the next command sets them.
      if (!s->enabled)
        for (int k = 1; k <= kInkMeterSlots; ++k) s->slot[k] = 0;
      Repaint(hwnd, *s);
      return 0;
    case WM_USER:
      if (!s) break;
      s->lastCommand = static_cast<int>(wParam);
      // Any command re-enables a meter that WM_ENABLE turned off.
      s->enabled = 1;
      ApplyInkMeterCommand(*s, s->lastCommand, reinterpret_cast<const void*>(lParam));
      Repaint(hwnd, *s);
      break;  // default processing answers 0
    case WM_LBUTTONDOWN:
      // A click reaches the parent as WM_COMMAND with the low 16 bits of clickCommandId as the
      // control id; the default -1, kept until a tank or cylinder init sets flagB, disables
      // forwarding.
      if (s && s->clickCommandId != -1)
        SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(s->clickCommandId & 0xFFFF, 0),
                     reinterpret_cast<LPARAM>(hwnd));
      return 0;
    case WM_PAINT: {
      if (!s) break;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) PaintInkMeter(hwnd, *s, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
