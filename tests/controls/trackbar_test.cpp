// The track bar on the test dialog: commands and their answers, WM_HSCROLL
// notifications, keyboard with auto-repeat, mouse, focus and painting.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls_fixture.h"

namespace controls_test {
namespace {

// Fixture over the test dialog's two track bars. The input helpers post a message and then pump
// for a short time, so the dialog loop and its message filter have handled the input before the
// test reads the control's state or its notifications.
class TrackBar : public ControlsDialog {
 protected:
  void SetUp() override {
    ControlsDialog::SetUp();
    // A failed ASSERT inside the base SetUp only returns from that function, so this check stops
    // the fixture from going on with a dialog that does not exist.
    if (HasFatalFailure()) return;
    m_large = Item(IDC_TRACK_LARGE);
    m_small = Item(IDC_TRACK_SMALL);
    ASSERT_NE(nullptr, m_large);
    ASSERT_NE(nullptr, m_small);
  }

  // Range [low, high] with the thumb at `pos`, notifications cleared.
  void Prepare(HWND tb, int low, int high, int pos, int page = 1) {
    // The order matters. The range comes first because a position outside the range is not clamped
    // but sent to the low bound (see the range test), so setting the position before the range
    // could leave the thumb somewhere else.
    Command(tb, VTB_SETRANGE, MAKELPARAM(low, high));
    Command(tb, VTB_SETPAGESIZE, page);
    Command(tb, VTB_SETPOS, pos);
    // Waits for idle, then drops every note gathered so far, so Notified() and NoteCount() count
    // only the input the test sends afterwards.
    ASSERT_TRUE(gui::WaitIdle());
    Dialog().ClearNotes();
  }

  // External positions carried by the WM_HSCROLL notifications so far.
  std::vector<int> Notified() {
    std::vector<int> out;
    // Only the first layout puts the position in the low word of lParam. In the second layout
    // lParam is the whole handle, so this helper only makes sense before VTB_SECONDLAYOUT.
    for (const auto& n : Dialog().Notes(WM_HSCROLL)) out.push_back(LOWORD(n.lParam));
    return out;
  }
  size_t NoteCount() { return Dialog().Notes(WM_HSCROLL).size(); }
  // Pumps messages until enough WM_HSCROLL notes have arrived and returns false on timeout. The
  // limit is generous because timer steps can come late on a loaded machine.
  bool WaitNotes(size_t count, DWORD limitMs = 15000) {
    return gui::PumpUntil([&] { return NoteCount() >= count; }, limitMs);
  }
  void Key(HWND tb, UINT vk, bool down, bool repeat = false) {
    // Posting, rather than sending, routes the key through the dialog loop and its filter, the
    // same way a real key arrives. The 30 ms pump lets that happen before the caller looks.
    gui::PostKey(tb, vk, down, repeat);
    gui::Pump(30);
  }
  void Tap(HWND tb, UINT vk) {
    Key(tb, vk, true);
    Key(tb, vk, false);
  }
  void Mouse(HWND tb, UINT message, int x, int y, WPARAM keys) {
    // Posted for the same reason as the keys, then pumped for 20 ms.
    gui::PostMouse(tb, message, x, y, keys);
    gui::Pump(20);
  }

  // The two controls from the dialog template. SetUp fetches them and asserts that neither is
  // null.
  HWND m_large = nullptr;
  HWND m_small = nullptr;
};

// The style depends only on the client height: taller than 22 pixels gives the large metrics,
// otherwise the small ones. Each case lists the thumb width, both margins, the baseline and the
// three offsets.
TEST_F(TrackBar, SizeStyleFollowsTheClientHeight) {
  struct {
    HWND hwnd;
    bool large;
    int thumb, left, right, baseline, off1, off2, off3;
  } cases[] = {{m_large, true, 14, 12, 10, 10, 0, 0, 0}, {m_small, false, 8, 7, 6, 7, 2, 3, 4}};
  for (const auto& c : cases) {
    RECT rc;
    GetClientRect(c.hwnd, &rc);
    // Asserting this first shows that a wrong layout comes from the template size and not from the
    // control.
    ASSERT_EQ(c.large, rc.bottom > 22) << "template height " << rc.bottom;
    const CTrackBarState* s = TrackBarStateOf(c.hwnd);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(c.thumb, s->thumbWidth);
    EXPECT_EQ(c.left, s->leftMargin);
    EXPECT_EQ(c.right, s->rightMargin);
    EXPECT_EQ(c.baseline, s->baselineY);
    EXPECT_EQ(c.off1, s->offset[0]);
    EXPECT_EQ(c.off2, s->offset[1]);
    EXPECT_EQ(c.off3, s->offset[2]);
    // Range 0 to 1, thumb at the left margin, channel between the margins.
    EXPECT_EQ(1, Command(c.hwnd, VTB_GETHIGH));
    EXPECT_EQ(0, Command(c.hwnd, VTB_GETPOS));
    EXPECT_EQ(c.left, s->thumbX);
    // The channel width is the client width minus the right margin and the thumb width. For
    // example, 84 − 10 − 14 = 60 for a large bar that is 84 pixels wide.
    EXPECT_EQ(rc.right - c.right - c.thumb, s->scale.ChannelWidth());
  }
}

TEST_F(TrackBar, RangePositionAndMarkCommandsAnswerWithoutNotifying) {
  HWND tb = m_large;
  Command(tb, VTB_SETRANGE, MAKELPARAM(5, 5));
  // With low and high both 5 the range collapses, and the high bound then reads 1.
  EXPECT_EQ(1, Command(tb, VTB_GETHIGH)) << "equal bounds become 0 to 1";

  Command(tb, VTB_SETRANGE, MAKELPARAM(10, 50));
  EXPECT_EQ(50, Command(tb, VTB_GETHIGH));
  Command(tb, VTB_SETPOS, 30);
  EXPECT_EQ(30, Command(tb, VTB_GETPOS));
  // TrackBarPixelOf takes the offset from the low bound, so position 30 in a 10–50 range is drawn
  // at offset 20.
  EXPECT_EQ(TrackBarPixelOf(*TrackBarStateOf(tb), 20), TrackBarStateOf(tb)->thumbX) << "the thumb follows";
  // Each round first moves the thumb to 30, so the result shows the out-of-range rule at work and
  // not a value left over from the round before. 51, 9 and −1 all land on 10, the low bound, not
  // on the nearest bound.
  for (int outside : {51, 9, -1}) {
    Command(tb, VTB_SETPOS, 30);
    Command(tb, VTB_SETPOS, outside);
    EXPECT_EQ(10, Command(tb, VTB_GETPOS)) << outside << " puts the thumb at the lowest position";
  }

  // SETHIGH changes only the high bound. A position of 10 still reads back afterwards.
  Command(tb, VTB_SETHIGH, 80);
  EXPECT_EQ(80, Command(tb, VTB_GETHIGH)) << "the low bound stays";
  Command(tb, VTB_SETPOS, 10);
  EXPECT_EQ(10, Command(tb, VTB_GETPOS));

  struct {
    int value;
    LRESULT answer;
    int mark;
  } marks[] = {{9, 0, -1}, {10, 1, 0}, {45, 1, 35}, {80, 1, 70}, {81, 0, -1}};
  for (const auto& m : marks) {
    EXPECT_EQ(m.answer, Command(tb, VTB_SETMARK, m.value)) << "mark " << m.value;
    EXPECT_EQ(m.mark, TrackBarStateOf(tb)->mark) << "mark " << m.value;
  }

  // Command 10 is not recognised. It answers 0 and leaves the position alone.
  EXPECT_EQ(0, Command(tb, 10, 1234)) << "unknown command";
  EXPECT_EQ(10, Command(tb, VTB_GETPOS));
  ASSERT_TRUE(gui::WaitIdle());
  EXPECT_TRUE(Dialog().Notes(WM_HSCROLL).empty()) << "commands other than the step never notify";
}

TEST_F(TrackBar, ReversedBoundsAreTakenInOrder) {
  HWND tb = m_large;
  Command(tb, VTB_SETRANGE, MAKELPARAM(50, 10));
  // The bounds are stored in order, so the pair (50, 10) reads back with a high bound of 50 and
  // accepts 10 as the low position.
  EXPECT_EQ(50, Command(tb, VTB_GETHIGH));
  Command(tb, VTB_SETPOS, 10);
  EXPECT_EQ(10, Command(tb, VTB_GETPOS));
  // A high bound below the low one keeps both, in order.
  Command(tb, VTB_SETHIGH, 4);
  // After SETHIGH 4 against a low bound of 10, the high bound still reads 10 and position 4 is
  // accepted, so 4 has become the low bound.
  EXPECT_EQ(10, Command(tb, VTB_GETHIGH));
  Command(tb, VTB_SETPOS, 4);
  EXPECT_EQ(4, Command(tb, VTB_GETPOS));
  EXPECT_GE(TrackBarStateOf(tb)->scale.Positions(), 1);
}

TEST_F(TrackBar, StepNotifiesInBothLayouts) {
  HWND tb = m_large;
  Prepare(tb, 10, 13, 12);
  // Only the low 16 bits of the handle go into a first-layout notification.
  const LPARAM handleWord = reinterpret_cast<UINT_PTR>(tb) & 0xFFFF;

  // Prepare gives the range 10–13 with the thumb at 12, so one step of 1 reaches 13 and sends one
  // note with SB_LINELEFT.
  Command(tb, VTB_STEP, 1);
  ASSERT_EQ(1u, NoteCount());
  auto note = Dialog().Notes(WM_HSCROLL).back();
  EXPECT_EQ(static_cast<WPARAM>(SB_LINELEFT), note.wParam);
  // MAKELONG yields an unsigned 32-bit value. Casting it to LONG before widening to LPARAM
  // sign-extends it whenever the handle word has its top bit set, and the note must match that.
  EXPECT_EQ(static_cast<LPARAM>(static_cast<LONG>(MAKELONG(13, handleWord))), note.lParam)
      << "external position, then the handle's low word, sign-extended";

  // None of these three sends a note. At 13 a step of 1 has nowhere to go, and only 0 and 1 are
  // taken as directions, so 2 and −1 do nothing.
  Command(tb, VTB_STEP, 1);  // at the bound
  Command(tb, VTB_STEP, 2);  // not a direction
  Command(tb, VTB_STEP, -1);
  EXPECT_EQ(1u, NoteCount());

  // After this command, notes carry the position and SB_ENDSCROLL in wParam and the full handle in
  // lParam. A step of 0 moves down, from 13 to 12.
  Command(tb, VTB_SECONDLAYOUT);
  Command(tb, VTB_STEP, 0);
  ASSERT_EQ(2u, NoteCount());
  note = Dialog().Notes(WM_HSCROLL).back();
  EXPECT_EQ(MAKEWPARAM(12, SB_ENDSCROLL), note.wParam);
  EXPECT_EQ(reinterpret_cast<LPARAM>(tb), note.lParam);
  EXPECT_EQ(12, Command(tb, VTB_GETPOS));
}

TEST_F(TrackBar, PageHomeAndEndKeysStopAtTheBounds) {
  HWND tb = m_large;
  // The range is 0–20 with the thumb at 10 and a page of 5. The presses give: Prior to 5, Home to
  // 0, a second Home at the bound with no note, End to 20, Next at the bound with no note, Prior
  // to 15. 'A' and Space move nothing.
  Prepare(tb, 0, 20, 10, 5);
  SetFocus(tb);
  for (UINT vk : std::initializer_list<UINT>{VK_PRIOR, VK_HOME, VK_HOME, VK_END, VK_NEXT, VK_PRIOR, 'A', VK_SPACE})
    Tap(tb, vk);
  // With a page of 30, Prior from 15 is clamped to 0, and the second Prior adds no note.
  Command(tb, VTB_SETPAGESIZE, 30);
  Tap(tb, VK_PRIOR);
  Tap(tb, VK_PRIOR);
  EXPECT_EQ((std::vector<int>{5, 0, 20, 15, 0}), Notified());
  EXPECT_EQ(tb, GetFocus());
}

TEST_F(TrackBar, ArrowKeysInTheDialogStepOnceAndKeepTheFocus) {
  // Both track bars share one group, so the dialog turns arrow keys into
  // focus moves; the message filter gives the key to the track bar first.
  for (HWND tb : {m_large, m_small}) {
    Prepare(tb, 0, 100, 50);
    SetFocus(tb);
    ASSERT_TRUE(gui::WaitIdle());
    // Right and Down step up, Left and Up step down. Starting from 50 this gives 51, 52, 51, 50,
    // 49.
    for (UINT vk : std::initializer_list<UINT>{VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP, VK_LEFT}) Tap(tb, vk);
    EXPECT_EQ((std::vector<int>{51, 52, 51, 50, 49}), Notified()) << "one step per press";
    EXPECT_EQ(tb, GetFocus());
    // After each press and release pair, the repeat state is idle and the key-held flag is clear.
    EXPECT_EQ(kArrowIdle, TrackBarStateOf(tb)->arrowState);
    EXPECT_EQ(0, TrackBarStateOf(tb)->keyHeld);
  }
}

TEST_F(TrackBar, HeldArrowRepeatsEveryHundredMillisecondsAndReverses) {
  HWND tb = m_large;
  Prepare(tb, 0, 200, 100);
  SetFocus(tb);
  ASSERT_TRUE(gui::WaitIdle());

  // The first press steps once straight away.
  Key(tb, VK_RIGHT, true);
  EXPECT_EQ((std::vector<int>{101}), Notified()) << "the press steps once";
  // The time of the first auto-repeat message. The timed steps are measured from this tick.
  const DWORD repeatAt = GetTickCount();
  Key(tb, VK_RIGHT, true, true);
  Key(tb, VK_RIGHT, true, true);  // further keyboard repeats add nothing
  // The first keyboard repeat starts the control's own timer. Later repeats change neither the
  // state nor the rate.
  EXPECT_EQ(kArrowRepeating, TrackBarStateOf(tb)->arrowState);
  // Four notes are the press plus three timer steps.
  ASSERT_TRUE(WaitNotes(4)) << "the timer steps";
  auto notes = Dialog().Notes(WM_HSCROLL);
  EXPECT_EQ((std::vector<int>{101, 102, 103, 104}), Notified());
  // Timers never fire early, so the k-th timed step comes at least k periods
  // after the repeat. How late a loaded machine lets them come says nothing
  // about the control, so there is no upper bound.
  for (DWORD k = 1; k <= 3; ++k)
    EXPECT_GE(notes[k].tick - repeatAt, k * kTrackBarRepeatMs - 10) << "timed step " << k;

  // Left while right repeats: the timer now steps left.
  Key(tb, VK_LEFT, true);
  // Pressing the opposite arrow while the first one repeats switches the state, and the timer now
  // steps the other way. 104 was the last position before the switch.
  EXPECT_EQ(kArrowSwitched, TrackBarStateOf(tb)->arrowState);
  size_t before = NoteCount();
  ASSERT_TRUE(WaitNotes(before + 2));
  int last = Notified().back();
  EXPECT_LT(last, 104);

  // Releasing right keeps stepping left.
  Key(tb, VK_RIGHT, false);
  // Releasing the older key returns to plain repeating in the newer key's direction.
  EXPECT_EQ(kArrowRepeating, TrackBarStateOf(tb)->arrowState);
  before = NoteCount();
  ASSERT_TRUE(WaitNotes(before + 2));
  EXPECT_LT(Notified().back(), last);

  // Releasing left stops.
  Key(tb, VK_LEFT, false);
  EXPECT_EQ(kArrowIdle, TrackBarStateOf(tb)->arrowState);
  before = NoteCount();
  // 350 ms is more than three repeat periods. No note in that time shows the timer has stopped.
  gui::Pump(350);
  EXPECT_EQ(before, NoteCount());
  EXPECT_EQ(tb, GetFocus());
}

TEST_F(TrackBar, ReleasingTheNewerArrowStopsWhileTheOtherIsStillHeld) {
  HWND tb = m_large;
  Prepare(tb, 0, 200, 100);
  SetFocus(tb);
  Key(tb, VK_RIGHT, true);
  Key(tb, VK_RIGHT, true, true);
  ASSERT_TRUE(WaitNotes(2));
  Key(tb, VK_LEFT, true);
  // Waits for one timed step to the left before releasing Left.
  ASSERT_TRUE(WaitNotes(NoteCount() + 1));
  Key(tb, VK_LEFT, false);
  // Releasing the newer arrow goes straight to idle even though Right is still down.
  EXPECT_EQ(kArrowIdle, TrackBarStateOf(tb)->arrowState);
  const size_t before = NoteCount();
  // A further repeat of the still-held Right does not restart the timer.
  Key(tb, VK_RIGHT, true, true);  // right's own repeats do not restart it
  gui::Pump(350);
  EXPECT_EQ(before, NoteCount());
  Key(tb, VK_RIGHT, false);
}

TEST_F(TrackBar, LosingTheFocusStopsTheRepeat) {
  HWND tb = m_large;
  Prepare(tb, 0, 200, 100);
  SetFocus(tb);
  Key(tb, VK_RIGHT, true);
  Key(tb, VK_RIGHT, true, true);
  ASSERT_TRUE(WaitNotes(2));
  // Losing the focus stops the repeat, clears the focus flag and leaves no timer running.
  SetFocus(Item(IDOK));
  EXPECT_EQ(Item(IDOK), GetFocus());
  EXPECT_EQ(kArrowIdle, TrackBarStateOf(tb)->arrowState);
  EXPECT_EQ(0, TrackBarStateOf(tb)->focus);
  const size_t before = NoteCount();
  gui::Pump(350);
  EXPECT_EQ(before, NoteCount());
}

TEST_F(TrackBar, HeldArrowKeepsTheFocusOnTheTrackBar) {
  // Delivered straight to the control (no dialog loop): the key-held flag
  // stays set until the key goes up, and a focus move is undone.
  HWND tb = m_large;
  Prepare(tb, 0, 200, 100);
  SetFocus(tb);
  // Sent directly, so no dialog loop or filter is involved. In lParam, a repeat count of 1 sits in
  // the low word and bit 24 marks an extended key.
  SendMessageW(tb, WM_KEYDOWN, VK_RIGHT, 1 | (0x4D << 16) | (1 << 24));
  EXPECT_EQ(1, TrackBarStateOf(tb)->keyHeld);
  // While a key is held, moving the focus away is undone.
  SetFocus(Item(IDOK));
  EXPECT_EQ(tb, GetFocus()) << "focus taken back";
  EXPECT_EQ(0, TrackBarStateOf(tb)->keyHeld) << "cleared when the focus returned";
  // Bits 30 and 31 mark the key as previously down and now going up. After this release, the focus
  // can leave.
  SendMessageW(tb, WM_KEYUP, VK_RIGHT, 1 | (0x4D << 16) | (1 << 24) | (3u << 30));
  SetFocus(Item(IDOK));
  EXPECT_EQ(Item(IDOK), GetFocus());
}

TEST_F(TrackBar, ClicksPageAndTheThumbDrags) {
  HWND tb = m_large;
  // The range is 0–10 with the thumb at 5 and a page of 3. The focus is moved away first so the
  // test can see that a click takes it back.
  Prepare(tb, 0, 10, 5, 3);
  SetFocus(Item(IDOK));
  // `s` points to the live state, so thumbX is read again after every click and always follows the
  // thumb.
  const CTrackBarState* s = TrackBarStateOf(tb);
  const int y = s->baselineY;

  // Clicking 20 pixels left of the thumb pages down from 5 to 2. Each later click 20 pixels to the
  // right pages up: 5, 8, then 11 clamped to 10.
  Mouse(tb, WM_LBUTTONDOWN, s->thumbX - 20, y, MK_LBUTTON);
  Mouse(tb, WM_LBUTTONUP, s->thumbX - 20, y, 0);
  EXPECT_EQ(tb, GetFocus()) << "a click takes the focus";
  for (int i = 0; i < 3; ++i) {
    Mouse(tb, WM_LBUTTONDOWN, s->thumbX + 20, y, MK_LBUTTON);
    Mouse(tb, WM_LBUTTONUP, s->thumbX + 20, y, 0);
  }
  EXPECT_EQ((std::vector<int>{2, 5, 8, 10}), Notified()) << "one page per click, clamped";
  // At the high bound, a click 8 pixels to the right still lies beside the thumb but sends no
  // note.
  Mouse(tb, WM_LBUTTONDOWN, s->thumbX + 8, y, MK_LBUTTON);  // just beside the thumb
  Mouse(tb, WM_LBUTTONUP, s->thumbX + 8, y, 0);
  EXPECT_EQ(4u, NoteCount()) << "no page beyond the bound";

  // Thumb: press, drag, release.
  Mouse(tb, WM_LBUTTONDOWN, s->thumbX + 2, y + 5, MK_LBUTTON);
  EXPECT_EQ(1, s->dragging);
  EXPECT_EQ(tb, GetCapture());
  // One pixel past position 3 is nearest to 3, so the thumb moves to 3.
  Mouse(tb, WM_MOUSEMOVE, TrackBarPixelOf(*s, 3) + 1, y, MK_LBUTTON);
  Mouse(tb, WM_MOUSEMOVE, TrackBarPixelOf(*s, 3) + 2, y, 0);  // button up already: ignored
  // Any pixel left of the channel picks position 0. The second move to −60 changes nothing and
  // sends no note.
  Mouse(tb, WM_MOUSEMOVE, -50, y, MK_LBUTTON);
  Mouse(tb, WM_MOUSEMOVE, -60, y, MK_LBUTTON);  // at the bound in that direction
  Mouse(tb, WM_LBUTTONUP, -60, y, 0);
  EXPECT_EQ(0, s->dragging);
  EXPECT_EQ(nullptr, GetCapture());
  EXPECT_EQ((std::vector<int>{2, 5, 8, 10, 3, 0}), Notified());
}

TEST_F(TrackBar, HundredPositionsOverSixtyPixelsRunCompressed) {
  // Large style: 60 = 84 - right margin 10 - thumb 14.
  HWND tb = CreateControl(kTrackBarClassName, 501, 20, 250, 84, 30);
  ASSERT_NE(nullptr, tb);
  Command(tb, VTB_SETRANGE, MAKELPARAM(0, 100));
  const CTrackBarState* s = TrackBarStateOf(tb);
  EXPECT_EQ(60, s->scale.ChannelWidth());
  EXPECT_TRUE(s->scale.Compressed());
  // Compressed: 100 positions over 60 pixels, with PerUnit counting positions per pixel.
  EXPECT_EQ(2, s->scale.PerUnit());
  // Dragging to the middle of the channel lands on position 50.
  Command(tb, VTB_SETPOS, 0);
  Mouse(tb, WM_LBUTTONDOWN, s->thumbX, s->baselineY, MK_LBUTTON);
  // Thirty pixels into the 60-pixel channel is position 50, which matches the scale's offset of 30
  // for position 50.
  Mouse(tb, WM_MOUSEMOVE, s->leftMargin + 30, s->baselineY, MK_LBUTTON);
  Mouse(tb, WM_LBUTTONUP, s->leftMargin + 30, s->baselineY, 0);
  EXPECT_EQ(50, Command(tb, VTB_GETPOS));
  // While dragging, arrow steps move by a pixel: two positions here.
  Mouse(tb, WM_LBUTTONDOWN, s->thumbX, s->baselineY, MK_LBUTTON);
  // With a drag active, a right arrow moves the thumb by one pixel, which here is two positions,
  // from 50 to 52.
  SendMessageW(tb, WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_EQ(52, Command(tb, VTB_GETPOS));
  SendMessageW(tb, WM_KEYUP, VK_RIGHT, 1 | (3u << 30));
  Mouse(tb, WM_LBUTTONUP, s->thumbX, s->baselineY, 0);
}

TEST_F(TrackBar, KeyStepsWhileDraggingMoveOnePixelAndCommandSevenOnePosition) {
  HWND tb = m_large;
  Prepare(tb, 0, 10, 5);
  const CTrackBarState* s = TrackBarStateOf(tb);
  // The channel is not compressed and each position is at least 4 pixels wide, so a one-pixel move
  // still picks position 5.
  ASSERT_FALSE(s->scale.Compressed());
  ASSERT_GE(s->scale.PerUnit(), 4) << "positions several pixels wide";
  Mouse(tb, WM_LBUTTONDOWN, s->thumbX, s->baselineY, MK_LBUTTON);
  ASSERT_EQ(1, s->dragging);
  // The pixel beside the thumb is nearest to the thumb's own position.
  SendMessageW(tb, WM_KEYDOWN, VK_RIGHT, 1);
  SendMessageW(tb, WM_KEYUP, VK_RIGHT, 1 | (3u << 30));
  SendMessageW(tb, WM_KEYDOWN, VK_LEFT, 1);
  SendMessageW(tb, WM_KEYUP, VK_LEFT, 1 | (3u << 30));
  EXPECT_EQ(5, Command(tb, VTB_GETPOS));
  // A pixel step that does not change the position sends no note.
  EXPECT_EQ(0u, NoteCount());
  // Unlike the arrow keys, this command steps a whole position during the drag, from 5 to 6, and
  // notifies.
  Command(tb, VTB_STEP, 1);
  EXPECT_EQ((std::vector<int>{6}), Notified()) << "command 7 steps a whole position while dragging";
  Mouse(tb, WM_LBUTTONUP, s->thumbX, s->baselineY, 0);
}

TEST_F(TrackBar, LosingTheMouseCaptureEndsTheDrag) {
  HWND tb = m_large;
  Prepare(tb, 0, 10, 5);
  const CTrackBarState* s = TrackBarStateOf(tb);
  Mouse(tb, WM_LBUTTONDOWN, s->thumbX, s->baselineY, MK_LBUTTON);
  ASSERT_EQ(1, s->dragging);
  // The capture change reaches the control synchronously, so the drag flag is already clear on the
  // next line.
  SetCapture(Dialog().Hwnd());  // as a menu or another control would
  EXPECT_EQ(0, s->dragging);
  ReleaseCapture();
  // A move with the button flag set, after the capture has gone, does not drag the thumb.
  Mouse(tb, WM_MOUSEMOVE, TrackBarPixelOf(*s, 9), s->baselineY, MK_LBUTTON);
  EXPECT_EQ(5, Command(tb, VTB_GETPOS)) << "no drag after the capture went";
  EXPECT_EQ(0u, NoteCount());
}

// A parent that replaces the track bar when it reports a move: the old
// control's state is gone when the notification returns, and the new one
// (often given the same memory) must not pick up what the old one did.
HWND g_replaced = nullptr;
// The test window procedure's state. g_replacement receives the new control, g_parentProc holds
// the STATIC class procedure to pass other messages to, and g_scrolls counts the notifications
// that replaced a control.
HWND g_replacement = nullptr;
WNDPROC g_parentProc = nullptr;
int g_scrolls = 0;
LRESULT CALLBACK ReplacingParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the first WM_HSCROLL after g_replaced is set replaces the control. Clearing g_replaced
  // lets any later notification fall through to the original procedure.
  if (message == WM_HSCROLL && g_replaced != nullptr) {
    ++g_scrolls;
    DestroyWindow(g_replaced);
    g_replaced = nullptr;
    // The replacement is a new child of the same parent, placed lower down. Its state is then
    // compared with a fresh control's defaults.
    g_replacement = CreateWindowExA(0, kTrackBarClassName, "", WS_CHILD | WS_VISIBLE, 0, 40, 200, 30, hwnd,
                                    nullptr, gui::SampleResources(), nullptr);
    return 0;
  }
  return CallWindowProcA(g_parentProc, hwnd, message, wParam, lParam);
}

TEST_F(TrackBar, ParentMayDestroyTheControlInItsNotification) {
  HWND parent = CreateControl("STATIC", 502, 10, 200, 260, 80);
  ASSERT_NE(nullptr, parent);
  // SetWindowLongPtrA returns the previous procedure, which ReplacingParent needs for every other
  // message.
  g_parentProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReplacingParent)));
  // Each input moves the thumb once from 5 and so sends one notification. On a 200-wide bar, x =
  // 190 lies beside the thumb, so the click pages.
  struct Input {
    const char* name;
    std::function<void(HWND)> send;
  } inputs[] = {
      {"arrow key", [](HWND tb) { SendMessageW(tb, WM_KEYDOWN, VK_RIGHT, 1); }},
      {"page key", [](HWND tb) { SendMessageW(tb, WM_KEYDOWN, VK_NEXT, 1); }},
      {"click beside the thumb", [](HWND tb) { SendMessageW(tb, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(190, 10)); }},
      {"command 7", [](HWND tb) { Command(tb, VTB_STEP, 1); }},
  };
  for (const Input& input : inputs) {
    g_scrolls = 0;
    // A new control is made each round because the one from the round before has been destroyed by
    // the parent.
    HWND tb = CreateWindowExA(0, kTrackBarClassName, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, parent, nullptr,
                              m_resources, nullptr);
    ASSERT_NE(nullptr, tb);
    Command(tb, VTB_SETRANGE, MAKELPARAM(0, 10));
    Command(tb, VTB_SETPOS, 5);
    g_replaced = tb;
    input.send(tb);
    // Exactly one notification: the destroyed control must not send another once the parent
    // returns.
    EXPECT_EQ(1, g_scrolls) << input.name;
    EXPECT_FALSE(IsWindow(tb)) << input.name;
    ASSERT_NE(nullptr, g_replacement) << input.name;
    const CTrackBarState* fresh = TrackBarStateOf(g_replacement);
    ASSERT_NE(nullptr, fresh) << input.name;
    // The replacement starts idle, with no held key and at position 0. Nothing from the destroyed
    // control has carried over.
    EXPECT_EQ(kArrowIdle, fresh->arrowState) << input.name;
    EXPECT_EQ(0, fresh->heldKey) << input.name;
    EXPECT_EQ(0, fresh->keyHeld) << input.name;
    EXPECT_EQ(0, fresh->pos) << input.name;
    DestroyWindow(g_replacement);
    g_replacement = nullptr;
  }
  DestroyWindow(parent);
}

TEST_F(TrackBar, PaintsChannelTicksAndThumb) {
  HWND tb = m_large;
  // Range 0–10 with ticks every 4, the mark at 5 and the thumb at 7. The focus is moved off so no
  // focus drawing is involved.
  Prepare(tb, 0, 10, 0);
  Command(tb, VTB_SETTICKS, 1);
  Command(tb, VTB_SETTICKINTERVAL, 4);
  Command(tb, VTB_SETMARK, 5);
  Command(tb, VTB_SETPOS, 7);
  SetFocus(Item(IDOK));
  ASSERT_TRUE(gui::WaitIdle());
  const CTrackBarState* s = TrackBarStateOf(tb);
  const gui::CCapture image = gui::CaptureClient(tb);
  ASSERT_FALSE(image.Empty());
  const COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The corners show the key colour and not a fill from the control.
  EXPECT_EQ(kKey, image.At(image.Width() - 1, image.Height() - 1)) << "background of the control";
  EXPECT_EQ(kKey, image.At(0, 0));

  // Every tick is checked on this single row.
  const int tickY = s->baselineY - s->offset[2] + 14 + 1;
  struct {
    int position;
    bool tick;
  } ticks[] = {{0, true}, {1, false}, {4, true}, {5, true} /* mark */, {6, false}, {8, true}, {9, false}, {10, true}};
  for (const auto& t : ticks)
    EXPECT_EQ(t.tick ? text : kKey, image.At(TrackBarPixelOf(*s, t.position), tickY)) << "position " << t.position;

  // The thumb covers the channel with button face; the channel shows elsewhere.
  EXPECT_EQ(face, image.At(s->thumbX, s->baselineY));
  EXPECT_EQ(text, image.At(TrackBarPixelOf(*s, 2), s->baselineY));
  SaveDialogScreenshot(Dialog().Hwnd(), L"trackbar-ticks");

  // No interval: only the bounds and the mark keep their ticks.
  for (int interval : {0, -3}) {
    Command(tb, VTB_SETTICKINTERVAL, interval);
    ASSERT_TRUE(gui::WaitIdle());
    const gui::CCapture plain = gui::CaptureClient(tb);
    EXPECT_EQ(kKey, plain.At(TrackBarPixelOf(*s, 4), tickY)) << "interval " << interval;
    EXPECT_EQ(text, plain.At(TrackBarPixelOf(*s, 5), tickY)) << "interval " << interval;
    EXPECT_EQ(text, plain.At(TrackBarPixelOf(*s, 10), tickY)) << "interval " << interval;
  }

  // Disabled: the inside of the thumb is a pattern of highlight and face.
  EnableWindow(tb, FALSE);
  ASSERT_TRUE(gui::WaitIdle());
  const gui::CCapture disabled = gui::CaptureClient(tb);
  const int y = s->baselineY - 4;
  // A checkerboard: neighbours across differ, while the diagonal neighbour matches.
  EXPECT_NE(disabled.At(s->thumbX, y), disabled.At(s->thumbX + 1, y));
  EXPECT_EQ(disabled.At(s->thumbX, y), disabled.At(s->thumbX + 1, y + 1));
  SaveDialogScreenshot(Dialog().Hwnd(), L"trackbar-disabled");
  EnableWindow(tb, TRUE);

  SetFocus(tb);
  ASSERT_TRUE(gui::WaitIdle());
  // Set by taking the focus. The screenshot shows the focused drawing.
  EXPECT_EQ(1, s->focus);
  SaveDialogScreenshot(Dialog().Hwnd(), L"trackbar-focus");
}

TEST_F(TrackBar, RepaintingLeaksNoGdiObjects) {
  // Ticks, a mark and the focus are all set so that every drawing path creates its objects during
  // the loop.
  Prepare(m_large, 0, 50, 10);
  Command(m_large, VTB_SETTICKS, 1);
  Command(m_large, VTB_SETMARK, 20);
  SetFocus(m_large);
  ASSERT_TRUE(gui::WaitIdle());
  const int before = gui::GdiObjectCount();
  ASSERT_GT(before, 0);
  for (int i = 0; i < 200; ++i) {
    // Steps of 0 and 1 take turns, so the thumb moves back and forth between 9 and 10 and each
    // step repaints.
    Command(m_large, VTB_STEP, i % 2);
    // The small bar is disabled one time in three, so the enabled and disabled paths both repaint
    // many times.
    EnableWindow(m_small, i % 3 != 0);
    InvalidateRect(m_large, nullptr, TRUE);
    UpdateWindow(m_large);
    UpdateWindow(m_small);
  }
  EnableWindow(m_small, TRUE);
  ASSERT_TRUE(gui::WaitIdle());
  // An equal count after 200 rounds means each pass frees whatever it creates.
  EXPECT_EQ(before, gui::GdiObjectCount());
}

TEST_F(TrackBar, DestroyedWhileDraggingAndRepeatingLeavesNothingBehind) {
  HWND tb = m_large;
  // Both an arrow repeat and a drag are active when the control is destroyed.
  Prepare(tb, 0, 200, 100);
  SetFocus(tb);
  Key(tb, VK_RIGHT, true);
  Key(tb, VK_RIGHT, true, true);
  const CTrackBarState* s = TrackBarStateOf(tb);
  Mouse(tb, WM_LBUTTONDOWN, s->thumbX, s->baselineY, MK_LBUTTON);
  ASSERT_EQ(tb, GetCapture());
  DestroyWindow(tb);
  // Destroying the window releases its capture.
  EXPECT_EQ(nullptr, GetCapture());
  // The pump runs for longer than two repeat periods, so any timer left behind would fire during
  // it.
  gui::Pump(250);
  // The other track bar still gets its arrow keys through the shared filter.
  Prepare(m_small, 0, 10, 5);
  SetFocus(m_small);
  Tap(m_small, VK_RIGHT);
  EXPECT_EQ((std::vector<int>{6}), Notified());
}

}  // namespace
}  // namespace controls_test
