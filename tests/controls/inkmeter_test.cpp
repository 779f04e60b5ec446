// The ink meter on the test dialog: what each command does to the meter,
// what the painted result shows, marks, label, transparency and clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls_fixture.h"

namespace controls_test {
namespace {

// One command for a meter: its code and the long block it reads. Short blocks are built from the
// same builder's fields.
struct Cmd {
  int code;
  LongBlock block;
};

// Sends a command with the block the code reads (short block for 0, 5, 9).
void Apply(HWND meter, const Cmd& c) {
  // Codes 0, 5 and 9 read a short block of kind and module, built here from the long block's
  // fields. The background code reads a single int, the colour held in the long block's kind.
  // Every other code gets the whole long block, even codes that ignore it.
  if (c.code == VIM_SINGLE_INIT || c.code == VIM_MULTI_INIT || c.code == VIM_INK_INIT) {
    const InkMeterShortBlock b = ShortBlock(c.block.kind, c.block.module);
    SendBlock(meter, c.code, &b);
  } else if (c.code == VIM_SET_BACKGROUND) {
    SendBlock(meter, c.code, &c.block.kind);
  } else {
    SendBlock(meter, c.code, &c.block);
  }
}

// Front face of a bar (outline included), in client pixels.
struct Face {
  // Edges are inclusive: kBar's face runs from row 9 to row 118.
  int left, top, right, bottom;
};
// The geometry checks run on meters of fixed sizes; their faces are worked
// out by hand once. A 40 x 120 meter has a depth of 6: the face spans rows 9
// to 118, a body of 109 rows, and columns 5 to 32 (15 to 22 for the
// one-value forms, which keep to the middle half). Column 18 lies inside both.
constexpr Face kBar{5, 9, 32, 118};
constexpr int kBarX = 18;
// A 70 x 120 segmented bar: depth 11, rows 16 to 118, columns 5 to 57 (the
// segments share columns 6 to 56).
constexpr Face kWideBar{5, 16, 57, 118};

// Rows of column x, from the face's bottom edge upwards, painted `colour`.
int FilledRows(const gui::CCapture& image, int x, const Face& f, COLORREF colour) {
  int rows = 0;
  // Starts one row above the bottom edge, which is outline, and stops at the first pixel of
  // another colour or at the top edge. So it counts at most bottom - top - 1 rows: 108 for kBar.
  for (int y = f.bottom - 1; y > f.top && image.At(x, y) == colour; --y) ++rows;
  return rows;
}

int CountPixels(const gui::CCapture& image, int x0, int y0, int side, bool (*match)(COLORREF)) {
  int n = 0;
  for (int y = y0; y < y0 + side; ++y)
    for (int x = x0; x < x0 + side; ++x)
      if (match(image.At(x, y))) ++n;
  return n;
}
// Wide colour bands rather than exact values, so shaded pixels of the mark bitmaps still count.
// Red and amber differ in green, and a green between 80 and 150 is in neither band.
bool IsRed(COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 80 && GetBValue(c) < 80; }
bool IsAmber(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) > 150 && GetBValue(c) < 80; }
bool IsDark(COLORREF c) { return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110; }

class InkMeter : public ControlsDialog {
 protected:
  // A meter of its own for one case, removed again by TearDown's dialog.
  // Meters made by one test overlap: destroy one before making the next.
  HWND NewMeter(int width = 40, int height = 120) {
    // Ids count up from 600, one per created meter, and every one sits at (300, 20).
    HWND m = CreateControl(kInkMeterClassName, 600 + m_created++, 300, 20, width, height);
    EXPECT_NE(nullptr, m);
    return m;
  }
  // Waits for pending paints before the capture, so the image shows the last command's result.
  gui::CCapture Shot(HWND meter) {
    EXPECT_TRUE(gui::WaitIdle()) << "not painted yet";
    return gui::CaptureClient(meter);
  }
  int m_created = 0;
};

struct ValueCase {
  const char* name;
  std::vector<Cmd> commands;
  int displayed;
};

TEST_F(InkMeter, CommandsSetTheValueTheMeterShows) {
  // Worked from the names: kind 4 shows the lowest of slots 2 to 4, min(40, 30, 60) = 30, and
  // slots 5 and 6 are ignored. Kind 2 pairs slots 2 and 5, min(50, 20) = 20, and the 1 in slot 3
  // does not count. Low codes of the single form show 5, out codes 0, and the cylinder's out code
  // 1.
  const ValueCase cases[] = {
      {"single value", {{0, LongBlock().Kind(1)}, {1, LongBlock().Slot(1, 70)}}, 70},
      {"single low", {{0, LongBlock()}, {1, LongBlock().Slot(1, 70)}, {2, LongBlock()}}, 5},
      {"single out", {{0, LongBlock()}, {1, LongBlock().Slot(1, 70)}, {3, LongBlock()}}, 0},
      {"single flagged", {{19, LongBlock().Slot(1, 33)}}, 33},
      {"multi kind 4: lowest of 2..4",
       {{5, LongBlock().Kind(4)}, {6, LongBlock().Slot(2, 40).Slot(3, 30).Slot(4, 60).Slot(5, 10).Slot(6, 9)}},
       30},
      {"multi kind 2: slots 2 and 5", {{5, LongBlock().Kind(2)}, {6, LongBlock().Slot(2, 50).Slot(5, 20).Slot(3, 1)}}, 20},
      {"multi kind 3: slots 3 and 6", {{5, LongBlock().Kind(3)}, {6, LongBlock().Slot(3, 44).Slot(6, 55).Slot(2, 1)}}, 44},
      {"multi kind 8: lowest of 2..5",
       {{5, LongBlock().Kind(8)}, {6, LongBlock().Slot(2, 50).Slot(3, 60).Slot(4, 70).Slot(5, 15).Slot(6, 5)}},
       15},
      {"multi kind 1: slot 2 alone", {{5, LongBlock().Kind(1)}, {6, LongBlock().Slot(2, 64).Slot(3, 1)}}, 64},
      {"multi low kind 4 sets 5", {{5, LongBlock().Kind(4)}, {7, LongBlock().Slot(2, 80).Slot(3, 80).Slot(4, 80)}}, 5},
      {"multi low kind 2 copies", {{5, LongBlock().Kind(2)}, {7, LongBlock().Slot(2, 80).Slot(5, 60)}}, 60},
      {"multi flagged",
       {{5, LongBlock().Kind(6)}, {20, LongBlock().Slot(2, 70).Slot(3, 50).Slot(4, 40).Slot(5, 60).Slot(6, 35)}},
       35},
      {"ink", {{9, LongBlock().Kind(3)}, {10, LongBlock().Slot(3, 45).Slot(1, 99)}}, 45},
      {"ink low", {{9, LongBlock().Kind(2)}, {11, LongBlock().Slot(2, 8)}}, 8},
      {"ink out", {{9, LongBlock().Kind(3)}, {10, LongBlock().Slot(3, 45)}, {12, LongBlock()}}, 0},
      {"tank clamps above", {{13, LongBlock().Kind(2).Selected(4).Height(80)}, {14, LongBlock().Slot(4, 150)}}, 100},
      {"tank clamps below", {{13, LongBlock().Kind(2).Selected(4)}, {14, LongBlock().Slot(4, -5)}}, 0},
      {"tank low", {{13, LongBlock().Selected(1)}, {15, LongBlock().Slot(1, 12)}}, 12},
      {"tank flagged", {{13, LongBlock().Selected(5)}, {18, LongBlock().Slot(5, 66)}}, 66},
      {"cylinder", {{21, LongBlock().Kind(4).Selected(2)}, {22, LongBlock().Slot(2, 72)}}, 72},
      {"cylinder out is 1", {{21, LongBlock().Kind(3).Selected(2)}, {22, LongBlock().Slot(2, 72)}, {24, LongBlock()}}, 1},
      {"background only", {{13, LongBlock().Selected(1)}, {14, LongBlock().Slot(1, 50)}, {4, LongBlock()}}, 0},
      {"unknown code", {{13, LongBlock().Selected(1)}, {14, LongBlock().Slot(1, 50)}, {99, LongBlock()}}, 0},
      // Indexes past the twelve slots are ignored rather than written.
      {"ink kind past the slots", {{9, LongBlock().Kind(40)}, {10, LongBlock().Slot(40, 77)}}, 0},
      {"tank slot past the slots", {{13, LongBlock().Selected(99)}, {14, LongBlock().Slot(12, 77)}}, 0},
      {"negative tank slot", {{13, LongBlock().Selected(-3)}, {14, LongBlock().Slot(1, 77)}}, 0},
  };
  for (const ValueCase& c : cases) {
    HWND m = NewMeter();
    for (const Cmd& cmd : c.commands) Apply(m, cmd);
    // The state lives only as long as the meter, so it is read before DestroyWindow.
    const CInkMeterState* s = InkMeterStateOf(m);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.displayed, InkMeterDisplayedValue(*s)) << c.name;
    // lastCommand records the last code sent, the unknown code 99 included.
    EXPECT_EQ(c.commands.back().code, s->lastCommand) << c.name;
    // State slots are numbered 1 to 12, while LongBlock::Slot(k) writes element k - 1 of the
    // block. No command may leave a slot outside 0 to 100; the clamp cases send 150 and -5.
    for (int k = 1; k <= 12; ++k) {
      EXPECT_GE(s->slot[k], 0) << c.name << " slot " << k;
      EXPECT_LE(s->slot[k], 100) << c.name << " slot " << k;
    }
    DestroyWindow(m);
  }
}

TEST_F(InkMeter, LowCommandOfTheSegmentedFormsFillsTheMultiRange) {
  HWND m = NewMeter();
  const LongBlock values = LongBlock().Slot(2, 80).Slot(3, 70).Slot(4, 60).Slot(5, 50).Slot(6, 40).Slot(7, 30);
  struct {
    int kind;
    int expected[6];  // slots 2 to 7
  } cases[] = {
      {4, {5, 5, 5, 5, 5, 0}},      // every ink of the multi range := 5
      {7, {5, 5, 5, 5, 5, 5}},      // kind 7 reaches slot 7
      {2, {80, 70, 60, 50, 40, 0}}, // kinds 2 and 3 copy the block like code 6
  };
  for (const auto& c : cases) {
    // The same meter serves all three kinds, and the init before each code 7 keeps one kind's
    // values out of the next: slot 7 reads 0 for kind 2, though the kind 7 case left 5 in it.
    Apply(m, {5, LongBlock().Kind(c.kind)});
    Apply(m, {7, values});
    const CInkMeterState* s = InkMeterStateOf(m);
    for (int k = 2; k <= 7; ++k) EXPECT_EQ(c.expected[k - 2], s->slot[k]) << "kind " << c.kind << " slot " << k;
  }
}

TEST_F(InkMeter, FlagCommandsSetLabelMarkAndBackground) {
  HWND m = NewMeter();
  // The pointer is taken once and read after every command, so the state keeps one address for the
  // meter's life.
  const CInkMeterState* s = InkMeterStateOf(m);
  // A new meter shows the label, sends no click (-1), is transparent and has the key colour as its
  // background.
  EXPECT_EQ(1, s->labelFlag);
  EXPECT_EQ(-1, s->clickCommandId);
  EXPECT_EQ(0, s->opaque);
  EXPECT_EQ(kKey, s->background);
  // For code 13 the first flag is the bottom alignment and the second is the click command id. The
  // module becomes the meter's resource for marks and label.
  Apply(m, {13, LongBlock().Selected(2).Height(70).Flags(1, 77).Module(m_resources)});
  EXPECT_EQ(70, s->tankHeightPercent);
  EXPECT_EQ(1, s->bottomAlign);
  EXPECT_EQ(77, s->clickCommandId);
  EXPECT_EQ(m_resources, s->resource);
  // The first flag of codes 15 and 23 sets the label flag, and code 17 clears it.
  Apply(m, {15, LongBlock().Flags(0, 0)});
  EXPECT_EQ(0, s->labelFlag);
  Apply(m, {23, LongBlock().Flags(1, 0)});
  EXPECT_EQ(1, s->labelFlag);
  Apply(m, {17, LongBlock()});
  EXPECT_EQ(0, s->labelFlag);
  // Code 18's two flags set whether a mark shows and whether it is the error mark. Code 25's
  // second flag turns it back to a warning.
  Apply(m, {18, LongBlock().Flags(1, 1)});
  EXPECT_EQ(1, s->showMark);
  EXPECT_EQ(1, s->markIsError);
  Apply(m, {25, LongBlock().Flags(1, 0)});
  EXPECT_EQ(0, s->markIsError);
  // Code 26 takes its colour from the kind field and makes the meter opaque. Code 27 sets
  // greyBlack.
  Apply(m, {26, LongBlock().Kind(static_cast<int>(RGB(10, 20, 30)))});
  EXPECT_EQ(RGB(10, 20, 30), s->background);
  EXPECT_EQ(1, s->opaque);
  Apply(m, {27, LongBlock()});
  EXPECT_EQ(1, s->greyBlack);
  // A command without its block changes nothing but the form.
  Command(m, VIM_SET_BACKGROUND, 0);
  Command(m, VIM_TANK_VALUE, 0);
  Command(m, VIM_SINGLE_INIT, 0);
  EXPECT_EQ(RGB(10, 20, 30), s->background);
  EXPECT_EQ(VIM_SINGLE_INIT, s->lastCommand);
}

TEST_F(InkMeter, DisablingEmptiesTheMeterUntilTheNextCommand) {
  HWND m = NewMeter();
  // A kind 3 tank with slot 3 at 60. Slot 7 is then written straight into the state, to show that
  // disabling also clears slots no command touched.
  Apply(m, {13, LongBlock().Kind(3).Selected(3).Height(100)});
  Apply(m, {14, LongBlock().Slot(3, 60)});
  CInkMeterState* s = InkMeterStateOf(m);
  s->slot[7] = 40;
  // Disabling zeros every slot and paints the bar in the button face colour at both ends.
  EnableWindow(m, FALSE);
  for (int k = 1; k <= 12; ++k) EXPECT_EQ(0, s->slot[k]) << "slot " << k;
  EXPECT_EQ(0, s->enabled);
  gui::CCapture image = Shot(m);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), image.At(kBarX, kBar.bottom - 2)) << "disabled: button face";
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), image.At(kBarX, kBar.top + 2));

  // Any command re-enables the meter: the magenta fill at 60 and the white empty part come back.
  Apply(m, {14, LongBlock().Slot(3, 60)});
  EXPECT_EQ(1, s->enabled);
  image = Shot(m);
  EXPECT_EQ(RGB(255, 0, 255), image.At(kBarX, kBar.bottom - 2));
  EXPECT_EQ(RGB(255, 255, 255), image.At(kBarX, kBar.top + 2));
}

TEST_F(InkMeter, ClickSendsTheCommandIdOnlyWhenOneIsSet) {
  HWND m = Item(IDC_METER_TANK);
  // A second flag of -1 leaves no click id, so a full click sends the dialog nothing.
  Apply(m, {13, LongBlock().Selected(1).Flags(0, -1)});
  gui::PostMouse(m, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  gui::PostMouse(m, WM_LBUTTONUP, 5, 5, 0);
  ASSERT_TRUE(gui::WaitIdle());
  EXPECT_TRUE(Dialog().Notes(WM_COMMAND).empty());

  // Only the button-down is posted this time, so the notification does not wait for the release.
  // The meter's handle comes as lParam.
  Apply(m, {13, LongBlock().Selected(1).Flags(0, 0x12345)});
  gui::PostMouse(m, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  ASSERT_TRUE(gui::WaitIdle());
  const auto notes = Dialog().Notes(WM_COMMAND);
  ASSERT_EQ(1u, notes.size());
  EXPECT_EQ(WPARAM{0x2345}, notes[0].wParam) << "low 16 bits, high word 0";
  EXPECT_EQ(reinterpret_cast<LPARAM>(m), notes[0].lParam);
}

TEST_F(InkMeter, TransparentWhereverItPaintsTheKeyColourUntilABackgroundIsSet) {
  // A meter that has had no command paints only the key colour. Every sampled point, each 5th
  // column of each 7th row, shows the dialog through it.
  HWND fresh = NewMeter();
  gui::CCapture image = Shot(fresh);
  for (int y = 0; y < image.Height(); y += 7)
    for (int x = 0; x < image.Width(); x += 5)
      ASSERT_EQ(kDialogFace, image.At(x, y)) << "a meter without a command shows the parent at " << x << "," << y;
  DestroyWindow(fresh);

  HWND m = NewMeter();
  Apply(m, {13, LongBlock().Kind(2).Selected(2).Height(100)});
  Apply(m, {14, LongBlock().Slot(2, 50)});
  image = Shot(m);
  // The corners outside the bar stay transparent, while the bar itself shows kind 2's cyan.
  EXPECT_EQ(kDialogFace, image.At(0, 0));
  EXPECT_EQ(kDialogFace, image.At(image.Width() - 1, image.Height() - 1));
  EXPECT_EQ(RGB(0, 255, 255), image.At(kBarX, kBar.bottom - 2));

  // Code 26 with white, then code 13: opaque with a white background.
  Apply(m, {26, LongBlock().Kind(static_cast<int>(RGB(255, 255, 255)))});
  Apply(m, {13, LongBlock().Kind(2).Selected(2).Height(100)});
  image = Shot(m);
  EXPECT_EQ(RGB(255, 255, 255), image.At(0, 0));
  EXPECT_EQ(RGB(255, 255, 255), image.At(image.Width() - 1, image.Height() - 1));
  // An opaque meter shows even the key colour as it is.
  Apply(m, {26, LongBlock().Kind(static_cast<int>(kKey))});
  image = Shot(m);
  EXPECT_EQ(kKey, image.At(0, 0));
}

struct FillCase {
  int init;  // 0, 9 or 13
  int code;
  int kind;
  int value;
  COLORREF colour;
  int rows;  // filled rows of the 109-row body; low and out codes keep 3
};

TEST_F(InkMeter, BarFillsToTheDisplayedValueInTheInksColour) {
  // Rows follow value × 109 / 100 rounded up: 60 gives 65.4, so 66; 30 gives 32.7, so 33; 95 gives
  // 103.55, so 104. A value of 0 keeps the 3-row sliver.
  const FillCase cases[] = {
      {0, 1, 2, 60, RGB(0, 0, 0), 66},          // one-value forms fill black
      {0, 3, 1, 0, RGB(0, 0, 0), 3},
      {9, 10, 2, 30, RGB(0, 255, 255), 33},
      {9, 10, 3, 45, RGB(255, 0, 255), 50},
      {9, 10, 4, 80, RGB(255, 255, 0), 88},
      {9, 10, 5, 50, RGB(128, 255, 255), 55},
      {9, 10, 6, 50, RGB(255, 128, 255), 55},
      {9, 10, 7, 95, RGB(128, 128, 0), 104},
      {9, 10, 8, 50, RGB(128, 128, 128), 55},
      {9, 10, 9, 50, RGB(255, 0, 80), 55},
      {9, 10, 10, 50, RGB(80, 0, 255), 55},
      {9, 10, 12, 50, RGB(196, 196, 196), 55},
      {9, 10, 0, 0, RGB(0, 0, 0), 3},           // no such ink: the black sliver
      {9, 12, 3, 0, RGB(255, 0, 255), 3},
      {13, 14, 1, 25, RGB(0, 0, 0), 28},
      {13, 16, 2, 0, RGB(0, 255, 255), 3},
  };
  HWND m = NewMeter();
  for (const FillCase& c : cases) {
    // Tank forms need a selected slot and a height. Kind and selected slot are the same here, so
    // the value lands in the slot that is shown.
    if (c.init == 13) Apply(m, {13, LongBlock().Kind(c.kind).Selected(c.kind).Height(100)});
    else Apply(m, {c.init, LongBlock().Kind(c.kind)});
    // One-value forms read slot 1 and the others the slot of their kind. std::max keeps kind 0
    // from writing before the block's first slot.
    const int slot = c.init == 0 ? 1 : c.kind;
    Apply(m, {c.code, LongBlock().Slot(std::max(slot, 1), c.value)});
    const gui::CCapture image = Shot(m);
    EXPECT_EQ(c.rows, FilledRows(image, kBarX, kBar, c.colour))
        << "code " << c.code << " kind " << c.kind << " value " << c.value;
    // The empty part is checked two rows below the top edge only for values under 90, which leaves
    // out the 95 case.
    if (c.value < 90) {
      EXPECT_EQ(RGB(255, 255, 255), image.At(kBarX, kBar.top + 2)) << "empty part, code " << c.code;
    }
  }
}

TEST_F(InkMeter, TankHeightAndBottomAlignment) {
  HWND m = NewMeter();
  // Half height: a body of 54 rows, at the top (face rows 9 to 63) or moved
  // down to the bottom (rows 64 to 118); background beyond.
  struct {
    int bottomAlign;
    int firstInk, lastInk, background;
  } cases[] = {{0, 10, 62, 70}, {1, 65, 117, 50}};
  for (const auto& c : cases) {
    // The first flag sets the alignment, and the second, -1, leaves the click id unset.
    Apply(m, {13, LongBlock().Kind(3).Selected(3).Height(50).Flags(c.bottomAlign, -1)});
    Apply(m, {14, LongBlock().Slot(3, 100)});
    const gui::CCapture image = Shot(m);
    EXPECT_EQ(RGB(255, 0, 255), image.At(kBarX, c.firstInk)) << "align " << c.bottomAlign;
    EXPECT_EQ(RGB(255, 0, 255), image.At(kBarX, c.lastInk)) << "align " << c.bottomAlign;
    EXPECT_NE(RGB(255, 0, 255), image.At(kBarX, c.firstInk - 2)) << "align " << c.bottomAlign;
    EXPECT_NE(RGB(255, 0, 255), image.At(kBarX, c.lastInk + 2)) << "align " << c.bottomAlign;
    EXPECT_EQ(kDialogFace, image.At(kBarX, c.background)) << "align " << c.bottomAlign;
  }
}

TEST_F(InkMeter, GreyRampDitherAndDisabledColours) {
  HWND m = NewMeter();
  // Kind 11: grey ramp over the 108 filled rows, 255 at the bottom row,
  // darker upwards to 193.
  Apply(m, {9, LongBlock().Kind(11)});
  Apply(m, {10, LongBlock().Slot(11, 100)});
  gui::CCapture image = Shot(m);
  EXPECT_TRUE(gui::Near(RGB(255, 255, 255), image.At(kBarX, kBar.bottom - 1), 2));
  EXPECT_TRUE(gui::Near(RGB(193, 193, 193), image.At(kBarX, kBar.top + 1), 3))
      << std::hex << image.At(kBarX, kBar.top + 1);
  // The one-value codes take the ramp as well, the flagged one included:
  // only code 18 dithers kind 11.
  for (int code : {1, 19}) {
    Apply(m, {0, LongBlock().Kind(11)});
    Apply(m, {code, LongBlock().Slot(1, 100)});
    image = Shot(m);
    EXPECT_TRUE(gui::Near(RGB(255, 255, 255), image.At(kBarX, kBar.bottom - 1), 2)) << "code " << code;
    EXPECT_TRUE(gui::Near(RGB(193, 193, 193), image.At(kBarX, kBar.top + 1), 3))
        << "code " << code << " " << std::hex << image.At(kBarX, kBar.top + 1);
  }

  // Code 18: magenta dithered with black; empty part black and white.
  Apply(m, {13, LongBlock().Kind(3).Selected(3).Height(100)});
  Apply(m, {18, LongBlock().Slot(3, 50)});
  image = Shot(m);
  const int x = kBarX;
  int y = kBar.bottom - 3;
  // A checkerboard: the two neighbours in a row hold ink and black in either order, and the pixel
  // diagonally below-right repeats the first. So the pattern alternates by column and by row.
  COLORREF a = image.At(x, y), b = image.At(x + 1, y);
  EXPECT_TRUE((a == RGB(255, 0, 255) && b == 0) || (a == 0 && b == RGB(255, 0, 255))) << std::hex << a << " " << b;
  EXPECT_EQ(a, image.At(x + 1, y + 1));
  y = kBar.top + 3;
  a = image.At(x, y);
  b = image.At(x + 1, y);
  // Above the 50 fill, the empty part alternates black and white in the same way.
  EXPECT_TRUE((a == 0 && b == RGB(255, 255, 255)) || (b == 0 && a == RGB(255, 255, 255)));

  // Code 18 on black after code 27: light grey dithered with white.
  Apply(m, {13, LongBlock().Kind(1).Selected(1).Height(100)});
  Apply(m, {27, LongBlock()});
  Apply(m, {18, LongBlock().Slot(1, 80)});
  image = Shot(m);
  y = kBar.bottom - 3;
  a = image.At(x, y);
  b = image.At(x + 1, y);
  EXPECT_TRUE((a == RGB(192, 192, 192) && b == RGB(255, 255, 255)) || (b == RGB(192, 192, 192) && a == RGB(255, 255, 255)))
      << std::hex << a << " " << b;
}

TEST_F(InkMeter, SegmentedBarShowsEachInkSegment) {
  // Segments of the 51 columns from 6 to 56, with a tick under the bar at
  // each border.
  struct {
    int kind;
    std::vector<COLORREF> segments;
    std::vector<int> ticks;
  } cases[] = {
      {2, {RGB(0, 255, 255), RGB(128, 255, 255)}, {31}},
      {3, {RGB(255, 0, 255), RGB(255, 128, 255)}, {31}},
      {4, {RGB(0, 255, 255), RGB(255, 0, 255), RGB(255, 255, 0)}, {23, 40}},
      {5, {RGB(0, 255, 255), RGB(255, 255, 0), RGB(0, 0, 0), RGB(255, 0, 255)}, {18, 31, 44}},
      {6, {RGB(0, 255, 255), RGB(128, 255, 255), RGB(255, 0, 255), RGB(255, 128, 255), RGB(255, 255, 0)},
       {16, 26, 36, 46}},
      {7, {RGB(0, 255, 255), RGB(128, 255, 255), RGB(255, 0, 255), RGB(255, 128, 255), RGB(128, 128, 0),
           RGB(255, 255, 0)},
       {14, 23, 32, 40, 49}},
      {8, {RGB(0, 0, 0), RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 0)}, {18, 31, 44}},
  };
  // A 70-pixel-wide meter, whose face is kWideBar, so even six segments get several columns each.
  HWND m = NewMeter(70, 120);
  const Face& f = kWideBar;
  for (const auto& c : cases) {
    Apply(m, {5, LongBlock().Kind(c.kind)});
    LongBlock full;
    for (int k = 2; k <= 7; ++k) full.Slot(k, 100);
    Apply(m, {6, full});
    const gui::CCapture image = Shot(m);
    std::vector<int> ticks;
    // Ticks are found one row under the face's bottom edge, in the window text colour.
    for (int x = f.left + 1; x < f.right; ++x)
      if (image.At(x, f.bottom + 1) == GetSysColor(COLOR_WINDOWTEXT)) ticks.push_back(x);
    EXPECT_EQ(c.ticks, ticks) << "kind " << c.kind;
    // Each segment's colour half-way between its borders.
    std::vector<int> borders = c.ticks;
    // Borders run from the first inner column, 6, through the ticks to the right edge, 57. Kind
    // 2's borders 6, 31 and 57 put its two samples at columns 18 and 44.
    borders.insert(borders.begin(), f.left + 1);
    borders.push_back(f.right);
    for (size_t i = 0; i < c.segments.size(); ++i) {
      const int x = (borders[i] + borders[i + 1]) / 2;
      // Sampled three rows above the bottom edge, inside the full fill.
      EXPECT_EQ(c.segments[i], image.At(x, f.bottom - 3)) << "kind " << c.kind << " segment " << i;
    }
  }
  // One common fill height: the lowest ink's, 40 % of the 102-row body.
  Apply(m, {5, LongBlock().Kind(4)});
  // With slots at 90, 40 and 90, every segment fills to the lowest: 40 % of 102 is 40.8, so 41
  // rows. Column 14 lies in the first segment (6 to 23) and column 48 in the last (40 to 57).
  Apply(m, {6, LongBlock().Slot(2, 90).Slot(3, 40).Slot(4, 90)});
  const gui::CCapture image = Shot(m);
  EXPECT_EQ(41, FilledRows(image, 14, f, RGB(0, 255, 255)));
  EXPECT_EQ(41, FilledRows(image, 48, f, RGB(255, 255, 0)));
}

TEST_F(InkMeter, CylinderFillsWithTheInkAndWashesItOutWhenFlagged) {
  // The template's cylinder, so its size comes from the client rectangle rather than from a
  // constant.
  HWND m = Item(IDC_METER_CYLINDER);
  RECT rc;
  GetClientRect(m, &rc);
  const int w = rc.right;
  const int h = rc.bottom;
  Apply(m, {21, LongBlock().Kind(2).Selected(2)});
  Apply(m, {22, LongBlock().Slot(2, 50)});
  gui::CCapture image = Shot(m);
  // Near the left edge the shading has faded to the ink colour itself.
  EXPECT_EQ(RGB(0, 255, 255), image.At(3, h * 3 / 4));
  EXPECT_EQ(RGB(255, 255, 255), image.At(3, h / 3)) << "empty part";
  // Towards the highlight the body turns lighter, never darker.
  const COLORREF lit = image.At(w * 3 / 4, h * 3 / 4);
  EXPECT_GT(GetRValue(lit), 0);
  EXPECT_EQ(255, GetGValue(lit));
  EXPECT_EQ(kDialogFace, image.At(0, 0)) << "corner outside the cylinder";

  // Code 25 with the same 50 gives the fill and the empty part the paler colours checked below.
  Apply(m, {25, LongBlock().Slot(2, 50)});
  image = Shot(m);
  EXPECT_EQ(RGB(50, 205, 205), image.At(3, h * 3 / 4)) << "ink washed out";
  EXPECT_EQ(RGB(200, 200, 200), image.At(3, h / 3)) << "empty part of code 25";
}

struct MarkCase {
  const char* name;
  std::vector<Cmd> commands;
  int family;  // 0 none, 15000 warning, 15001 error
  bool label;
};

TEST_F(InkMeter, MarksAndLabelFollowTheCommand) {
  HWND m = NewMeter(60, 200);
  const HMODULE r = m_resources;
  const MarkCase cases[] = {
      {"value", {{0, LongBlock().Kind(1).Module(r)}, {1, LongBlock().Slot(1, 50)}}, 0, false},
      {"single low", {{0, LongBlock().Kind(1).Module(r)}, {2, LongBlock()}}, kMarkWarningId, false},
      {"single out", {{0, LongBlock().Module(r)}, {3, LongBlock()}}, kMarkErrorId, false},
      {"ink low", {{9, LongBlock().Kind(2).Module(r)}, {11, LongBlock().Slot(2, 10)}}, kMarkWarningId, true},
      {"ink out", {{9, LongBlock().Kind(2).Module(r)}, {12, LongBlock()}}, kMarkErrorId, false},
      {"multi low kind 2", {{5, LongBlock().Kind(2).Module(r)}, {7, LongBlock().Slot(2, 9).Slot(5, 9)}}, kMarkWarningId,
       true},
      {"multi low kind 4", {{5, LongBlock().Kind(4).Module(r)}, {7, LongBlock()}}, kMarkWarningId, false},
      {"multi out", {{5, LongBlock().Kind(4).Module(r)}, {8, LongBlock()}}, kMarkErrorId, false},
      {"tank low", {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)}, {15, LongBlock().Slot(3, 9).Flags(1, 0)}},
       kMarkWarningId, true},
      {"tank low, no label",
       {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)}, {15, LongBlock().Slot(3, 9).Flags(0, 0)}},
       kMarkWarningId, false},
      {"label switched off", {{9, LongBlock().Kind(2).Module(r)}, {17, LongBlock()}, {11, LongBlock().Slot(2, 10)}},
       kMarkWarningId, false},
      {"tank out", {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)}, {16, LongBlock()}}, kMarkErrorId, false},
      {"flagged, no mark", {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)}, {18, LongBlock().Slot(3, 50)}}, 0,
       false},
      {"flagged warning",
       {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)}, {18, LongBlock().Slot(3, 50).Flags(1, 0)}},
       kMarkWarningId, false},
      {"flagged error",
       {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)}, {18, LongBlock().Slot(3, 50).Flags(1, 1)}},
       kMarkErrorId, false},
      {"single flagged error", {{0, LongBlock().Module(r)}, {19, LongBlock().Slot(1, 50).Flags(1, 1)}}, kMarkErrorId, false},
      {"multi flagged warning", {{5, LongBlock().Kind(4).Module(r)}, {20, LongBlock().Flags(1, 0)}}, kMarkWarningId, false},
      {"cylinder low", {{21, LongBlock().Kind(2).Selected(2).Module(r)}, {23, LongBlock().Slot(2, 7).Flags(1, 0)}},
       kMarkWarningId, true},
      {"cylinder out", {{21, LongBlock().Kind(2).Selected(2).Module(r)}, {24, LongBlock()}}, kMarkErrorId, false},
      {"cylinder flagged", {{21, LongBlock().Kind(2).Selected(2).Module(r)}, {25, LongBlock().Flags(1, 1)}},
       kMarkErrorId, false},
  };
  for (const MarkCase& c : cases) {
    // Code 17, then code 15 with a first flag of 1, turns the label flag back on before each case,
    // since some cases switch it off. The case's own init follows.
    Apply(m, {17, LongBlock()});
    Apply(m, {15, LongBlock().Flags(1, 0)});  // label flag back on
    for (const Cmd& cmd : c.commands) Apply(m, cmd);
    const gui::CCapture image = Shot(m);
    const CInkMeterState* s = InkMeterStateOf(m);
    // Cases without a mark must leave markId at 0, and nothing else is checked for them.
    if (c.family == 0) {
      EXPECT_EQ(0, s->markId) << c.name;
      continue;
    }
    ASSERT_NE(0, s->markId) << c.name;
    // Mark ids alternate by parity from kMarkWarningId: an id at an even distance from it is a
    // warning, an odd distance an error. So kMarkWarningId + 3 belongs to the error family.
    EXPECT_EQ(c.family, kMarkWarningId + (s->markId - kMarkWarningId) % 2) << c.name;
    const int side = s->markSize;
    // Only the mark's own square is searched. An error mark must be more than a quarter red with
    // no amber, and a warning more than a sixth amber with no red.
    const int red = CountPixels(image, s->markPos.x, s->markPos.y, side, IsRed);
    const int amber = CountPixels(image, s->markPos.x, s->markPos.y, side, IsAmber);
    if (c.family == kMarkErrorId) {
      EXPECT_GT(red, side * side / 4) << c.name;
      EXPECT_EQ(0, amber) << c.name;
    } else {
      EXPECT_GT(amber, side * side / 6) << c.name;
      EXPECT_EQ(0, red) << c.name;
    }
    const RECT& l = s->labelRect;
    // A label exists exactly when labelRect has width.
    EXPECT_EQ(c.label, l.right > l.left) << c.name;
    if (c.label) {
      int dark = 0;
      for (int y = l.top; y < l.bottom; ++y)
        for (int x = l.left; x < l.right; ++x) dark += IsDark(image.At(x, y));
      EXPECT_GT(dark, 5) << c.name << ": text in the label strip";
    }
  }
}

TEST_F(InkMeter, MarkSizeFitsTheRoomOrTheMarkIsLeftOut) {
  struct {
    int code;  // 15: tank low with a label; 24: cylinder out
    int w, h;
    int side;  // 0: no mark
    bool label;
  } cases[] = {
      {15, 60, 200, 24, true}, {15, 30, 200, 16, true},  // narrow face: a smaller size
      {15, 60, 50, 20, true},                              // short: the label pushes the size down
      {15, 60, 36, 24, false},                             // room for the mark only
      {15, 14, 20, 0, false},                              // room for nothing
      {24, 20, 60, 20, false}, {24, 10, 60, 0, false},     // cylinder: no size fits its width
  };
  for (const auto& c : cases) {
    HWND m = NewMeter(c.w, c.h);
    // Tank forms start with code 13 and the cylinder with 21. Slot 2 at 10, with a first flag of
    // 1, asks for a warning with a label.
    const int init = c.code == 15 ? 13 : 21;
    Apply(m, {init, LongBlock().Kind(2).Selected(2).Height(100).Module(m_resources)});
    Apply(m, {c.code, LongBlock().Slot(2, 10).Flags(1, 0)});
    // Only waits for the paint; the mark size and label rectangle are read from the state after
    // it.
    Shot(m);
    const CInkMeterState* s = InkMeterStateOf(m);
    EXPECT_EQ(c.side, s->markSize) << c.w << "x" << c.h;
    EXPECT_EQ(c.label, s->labelRect.right > s->labelRect.left) << c.w << "x" << c.h;
    // The cylinder's mark sits in the client's bottom-right corner: at 20 x 60 with side 20, it is
    // at (0, 40).
    if (c.code == 24 && c.side) {
      EXPECT_EQ(c.w - c.side, s->markPos.x) << "bottom-right corner";
      EXPECT_EQ(c.h - c.side, s->markPos.y);
    }
    DestroyWindow(m);
  }
}

TEST_F(InkMeter, MissingMarksZeroSizeAndBadBlocksPaintWithoutFault) {
  // No module, or a module without the mark bitmaps: the bar without a mark.
  for (HMODULE module : {static_cast<HMODULE>(nullptr), GetModuleHandleW(nullptr)}) {
    HWND m = NewMeter();
    Apply(m, {9, LongBlock().Kind(3).Module(module)});
    Apply(m, {12, LongBlock()});
    const gui::CCapture image = Shot(m);
    EXPECT_EQ(0, InkMeterStateOf(m)->markId);
    EXPECT_EQ(3, FilledRows(image, kBarX, kBar, RGB(255, 0, 255))) << "the out sliver still shows";
    DestroyWindow(m);
  }
  // Zero size and one pixel: every command, painted.
  for (int size : {0, 1}) {
    // Meters of 0 x 0 and 1 x 1 pixels get every code from 0 to 28, with kinds and selected slots
    // from 0 to 12, each painted at once by UpdateWindow. The only check is that the window
    // survives.
    HWND m = NewMeter(size, size);
    for (int code = 0; code <= 28; ++code) {
      Apply(m, {code, LongBlock().Kind(code % 13).Selected(code % 13).Height(100).Module(m_resources).Slot(1, 50)});
      InvalidateRect(m, nullptr, TRUE);
      UpdateWindow(m);
    }
    EXPECT_TRUE(IsWindow(m));
  }
  // A tank form without its set-up command has no height: nothing to draw.
  HWND m = NewMeter();
  // Code 14 with no code 13 before it.
  Apply(m, {14, LongBlock().Slot(1, 50)});
  const gui::CCapture image = Shot(m);
  EXPECT_EQ(kDialogFace, image.At(image.Width() / 2, image.Height() / 2));
}

TEST_F(InkMeter, RepaintingLeaksNoGdiObjects) {
  const int meters[] = {IDC_METER_SINGLE, IDC_METER_INK, IDC_METER_MULTI, IDC_METER_TANK, IDC_METER_CYLINDER,
                        IDC_METER_SPARE};
  const HMODULE r = m_resources;
  const std::vector<Cmd> script = {
      {0, LongBlock().Kind(1).Module(r)}, {2, LongBlock()},  {19, LongBlock().Slot(1, 40).Flags(1, 1)},
      {5, LongBlock().Kind(7).Module(r)}, {7, LongBlock()},  {20, LongBlock().Flags(1, 0)},
      {9, LongBlock().Kind(11).Module(r)}, {11, LongBlock().Slot(11, 9)},
      {13, LongBlock().Kind(2).Selected(2).Height(90).Module(r)}, {15, LongBlock().Slot(2, 9).Flags(1, 0)},
      {18, LongBlock().Slot(2, 50).Flags(1, 1)},
      {21, LongBlock().Kind(4).Selected(4).Module(r)}, {23, LongBlock().Slot(4, 8).Flags(1, 0)},
      {25, LongBlock().Flags(1, 1)},
  };
  // One warm-up round: the first paint sets up objects that stay.
  for (const Cmd& c : script)
    for (int id : meters) Apply(Item(id), c);
  ASSERT_TRUE(gui::WaitIdle());
  const int before = gui::GdiObjectCount();
  ASSERT_GT(before, 0);
  // Twenty rounds of every command on all six meters, with forced repaints. The spare meter is
  // disabled on even rounds and enabled on odd ones, so the disabled paint runs too.
  for (int round = 0; round < 20; ++round) {
    for (const Cmd& c : script) {
      for (int id : meters) Apply(Item(id), c);
      UpdateWindow(Dialog().Hwnd());
      RedrawWindow(Dialog().Hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    EnableWindow(Item(IDC_METER_SPARE), round % 2);
  }
  ASSERT_TRUE(gui::WaitIdle());
  // Any GDI object that a paint fails to free would raise this count.
  EXPECT_EQ(before, gui::GdiObjectCount());
}

// One screenshot per state, every form side by side, for review.
TEST_F(InkMeter, ScreenshotsOfEachFormAndState) {
  const HMODULE r = m_resources;
  struct Meter {
    int id;
    std::vector<Cmd> commands;
  };
  struct State {
    const wchar_t* name;
    std::vector<Meter> meters;
    bool disable;
  };
  // Values for slots 2 to 7, shared by the multi meters of several states.
  const LongBlock multi = LongBlock().Slot(2, 80).Slot(3, 60).Slot(4, 45).Slot(5, 90).Slot(6, 70).Slot(7, 55);
  const std::vector<Meter> values = {
      {IDC_METER_SINGLE, {{0, LongBlock().Kind(1).Module(r)}, {1, LongBlock().Slot(1, 70)}}},
      {IDC_METER_INK, {{9, LongBlock().Kind(2).Module(r)}, {10, LongBlock().Slot(2, 60)}}},
      {IDC_METER_MULTI, {{5, LongBlock().Kind(5).Module(r)}, {6, multi}}},
      {IDC_METER_TANK, {{13, LongBlock().Kind(3).Selected(3).Height(85).Flags(1, -1).Module(r)},
                        {14, LongBlock().Slot(3, 50)}}},
      {IDC_METER_CYLINDER, {{21, LongBlock().Kind(4).Selected(4).Module(r)}, {22, LongBlock().Slot(4, 65)}}},
      {IDC_METER_SPARE, {{9, LongBlock().Kind(11).Module(r)}, {10, LongBlock().Slot(11, 80)}}},
  };
  const State states[] = {
      {L"inkmeter-value", values, false},
      {L"inkmeter-low",
       {{IDC_METER_SINGLE, {{0, LongBlock().Kind(1).Module(r)}, {2, LongBlock()}}},
        {IDC_METER_INK, {{9, LongBlock().Kind(2).Module(r)}, {11, LongBlock().Slot(2, 10)}}},
        {IDC_METER_MULTI, {{5, LongBlock().Kind(2).Module(r)}, {7, LongBlock().Slot(2, 12).Slot(5, 40)}}},
        {IDC_METER_TANK, {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)},
                          {15, LongBlock().Slot(3, 8).Flags(1, 0)}}},
        {IDC_METER_CYLINDER, {{21, LongBlock().Kind(4).Selected(4).Module(r)}, {23, LongBlock().Slot(4, 7).Flags(1, 0)}}},
        {IDC_METER_SPARE, {{5, LongBlock().Kind(7).Module(r)}, {7, LongBlock()}}}},
       false},
      {L"inkmeter-out",
       {{IDC_METER_SINGLE, {{0, LongBlock().Kind(1).Module(r)}, {3, LongBlock()}}},
        {IDC_METER_INK, {{9, LongBlock().Kind(2).Module(r)}, {12, LongBlock()}}},
        {IDC_METER_MULTI, {{5, LongBlock().Kind(6).Module(r)}, {8, LongBlock()}}},
        {IDC_METER_TANK, {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)}, {16, LongBlock()}}},
        {IDC_METER_CYLINDER, {{21, LongBlock().Kind(4).Selected(4).Module(r)}, {24, LongBlock()}}},
        {IDC_METER_SPARE, {{9, LongBlock().Kind(1).Module(r)}, {12, LongBlock()}}}},
       false},
      {L"inkmeter-flagged",
       {{IDC_METER_SINGLE, {{0, LongBlock().Kind(1).Module(r)}, {19, LongBlock().Slot(1, 50).Flags(1, 0)}}},
        {IDC_METER_INK, {{13, LongBlock().Kind(1).Selected(1).Height(100).Module(r)}, {27, LongBlock()},
                         {18, LongBlock().Slot(1, 60).Flags(0, 0)}}},
        {IDC_METER_MULTI, {{5, LongBlock().Kind(8).Module(r)}, {20, LongBlock(multi).Flags(1, 1)}}},
        {IDC_METER_TANK, {{13, LongBlock().Kind(3).Selected(3).Height(100).Module(r)},
                          {18, LongBlock().Slot(3, 45).Flags(1, 1)}}},
        {IDC_METER_CYLINDER, {{21, LongBlock().Kind(3).Selected(3).Module(r)}, {25, LongBlock().Slot(3, 55).Flags(1, 0)}}},
        {IDC_METER_SPARE, {{13, LongBlock().Kind(11).Selected(11).Height(100).Module(r)},
                           {18, LongBlock().Slot(11, 70)}}}},
       false},
      {L"inkmeter-disabled", values, true},
      {L"inkmeter-opaque",
       {{IDC_METER_SINGLE, {{26, LongBlock().Kind(static_cast<int>(RGB(255, 255, 255)))}, {0, LongBlock().Kind(1)},
                            {1, LongBlock().Slot(1, 70)}}},
        {IDC_METER_INK, {{26, LongBlock().Kind(static_cast<int>(GetSysColor(COLOR_BTNFACE)))},
                         {9, LongBlock().Kind(2)}, {10, LongBlock().Slot(2, 60)}}},
        {IDC_METER_MULTI, {{26, LongBlock().Kind(static_cast<int>(RGB(255, 255, 255)))}, {5, LongBlock().Kind(7)},
                           {6, multi}}},
        {IDC_METER_TANK, {{26, LongBlock().Kind(static_cast<int>(RGB(0, 0, 0)))},
                          {13, LongBlock().Kind(3).Selected(3).Height(100)}, {18, LongBlock().Slot(3, 45)}}},
        {IDC_METER_CYLINDER, {{26, LongBlock().Kind(static_cast<int>(RGB(255, 255, 255)))},
                              {21, LongBlock().Kind(2).Selected(2)}, {22, LongBlock().Slot(2, 35)}}},
        {IDC_METER_SPARE, {{26, LongBlock().Kind(static_cast<int>(RGB(255, 255, 255)))},
                           {0, LongBlock().Kind(1)}, {19, LongBlock().Slot(1, 40)}}}},
       false},
  };
  for (const State& state : states) {
    for (const Meter& meter : state.meters) {
      // Enabling first undoes the previous state's disabling. The disabled state disables its
      // meters only after their commands, because disabling empties a meter.
      EnableWindow(Item(meter.id), TRUE);
      for (const Cmd& c : meter.commands) Apply(Item(meter.id), c);
      if (state.disable) EnableWindow(Item(meter.id), FALSE);
    }
    SaveDialogScreenshot(Dialog().Hwnd(), state.name);
  }
  ASSERT_TRUE(gui::WaitIdle());
  // A last capture of the whole window, frame included, where the captures above cover the client
  // area only.
  EXPECT_TRUE(gui::SaveScreenshot(gui::CaptureWindow(Dialog().Hwnd()), L"inkmeter-dialog-frame"));
}

}  // namespace
}  // namespace controls_test
