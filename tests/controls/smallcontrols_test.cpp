// The small controls of the status window and ink order views on real
// statics of the control test dialog: the bar's filled pixels, the picture's
// frames and overlay, fitted text and the link text.
#include "controls_fixture.h"
#include "core/controls/barcontrol.h"
#include "core/controls/fittedtext.h"
#include "core/controls/linktext.h"
#include "core/controls/picturecontrol.h"

namespace controls_test {
namespace {

constexpr COLORREF kBar = RGB(0, 0, 255);
constexpr COLORREF kBack = RGB(255, 255, 255);

class SmallControls : public ControlsDialog {
 protected:
  HWND Static(int id, int x, int y, int width, int height) { return CreateControl("STATIC", id, x, y, width, height); }
};

// Filled pixels along the bar's axis, counted on the captured image.
int FilledPixels(HWND bar, BarDirection direction) {
  EXPECT_TRUE(gui::WaitIdle()) << "not painted yet";
  const gui::CCapture image = gui::CaptureClient(bar);
  const bool horizontal = direction == BarDirection::kFromLeft || direction == BarDirection::kFromRight;
  const int length = horizontal ? image.Width() : image.Height();
  int filled = 0;
  for (int i = 0; i < length; ++i) {
    const COLORREF c = horizontal ? image.At(i, image.Height() / 2) : image.At(image.Width() / 2, i);
    if (c == kBar) ++filled;
  }
  return filled;
}

TEST(BarArithmetic, FilledRectOfTheEdgeValues) {
  const RECT client{0, 0, 101, 10};
  struct Case {
    int value, minimum, maximum;
    LONG right;  // of the filled part; 0: empty
  };
  const Case cases[] = {
      {0, 0, 100, 0},        // at the minimum: empty
      {1, 0, 100, 2},        // one step: 1 * 100 / 100 = 1 pixel further, both ends included
      {100, 0, 100, 101},    // at the maximum: all of it
      {150, 0, 100, 101},    // beyond: capped at the maximum
      {-5, 0, 100, 0},       // below: empty
      {50, 0, 100, 51},
      {2, 0, 3, 67},         // 2 * 100 / 3 = 66 (truncated) + 1
      {11, 10, 20, 11},      // above a minimum of 10
      {5, 5, 5, 0},          // no range
      {7, 9, 3, 0},          // maximum below minimum
      {2000000000, -2000000000, 2000000000, 101},  // wide ranges do not overflow
      {0, -2000000000, 2000000000, 51},
  };
  for (const Case& c : cases) {
    CBarFields f;
    f.value = c.value;
    f.minimum = c.minimum;
    f.maximum = c.maximum;
    const RECT r = BarFilledRect(client, f);
    EXPECT_EQ(c.right, IsRectEmpty(&r) ? 0 : r.right) << c.value << " in " << c.minimum << ".." << c.maximum;
    if (!IsRectEmpty(&r)) EXPECT_EQ(0, r.left);
  }
  // The other directions start from their own edge.
  CBarFields f;
  f.value = 1;
  f.direction = BarDirection::kFromRight;
  EXPECT_EQ(99, BarFilledRect(client, f).left);
  f.direction = BarDirection::kFromBottom;
  const RECT tall{0, 0, 10, 101};
  EXPECT_EQ(99, BarFilledRect(tall, f).top);
  f.direction = BarDirection::kFromTop;
  EXPECT_EQ(2, BarFilledRect(tall, f).bottom);
}

TEST_F(SmallControls, TheBarPaintsItsFilledPixels) {
  struct Case {
    BarDirection direction;
    int value;
    int filled;
  };
  const Case cases[] = {
      {BarDirection::kFromLeft, 0, 0},    {BarDirection::kFromLeft, 1, 2},    {BarDirection::kFromLeft, 100, 101},
      {BarDirection::kFromRight, 1, 2},   {BarDirection::kFromTop, 100, 101}, {BarDirection::kFromBottom, 50, 51},
  };
  for (const Case& c : cases) {
    const bool horizontal = c.direction == BarDirection::kFromLeft || c.direction == BarDirection::kFromRight;
    HWND host = Static(19500, 10, 10, horizontal ? 101 : 12, horizontal ? 12 : 101);
    auto bar = CBarControl::Attach(host);
    ASSERT_TRUE(bar);
    bar->SetColours(kBar, kBack);
    bar->SetDirection(c.direction);
    bar->SetRange(0, 100);
    bar->SetValue(c.value);
    EXPECT_EQ(c.filled, FilledPixels(host, c.direction)) << int(c.direction) << " value " << c.value;
    const gui::CCapture image = gui::CaptureClient(host);
    // The start edge is filled, the far edge is background unless full.
    const int farEdge = horizontal ? image.Width() - 1 : image.Height() - 1;
    const bool fromStart = c.direction == BarDirection::kFromLeft || c.direction == BarDirection::kFromTop;
    const COLORREF atFar = horizontal ? image.At(fromStart ? farEdge : 0, 5) : image.At(5, fromStart ? farEdge : 0);
    EXPECT_EQ(c.filled == 101 ? kBar : kBack, atFar);
    bar.reset();
    DestroyWindow(host);
  }
}

TEST_F(SmallControls, ThePictureCyclesItsFramesOnItsTimerAndLoops) {
  HWND host = Static(19501, 10, 10, 111, 88);
  auto picture = CPictureControl::Attach(host, nullptr, m_resources, SIZE{111, 88});
  ASSERT_TRUE(picture);
  picture->ShowFrames({589, 590, 591, 4711 /* missing: left out */}, 0);
  EXPECT_EQ((std::vector<int>{589, 590, 591}), picture->Frames());
  EXPECT_EQ(kPictureDefaultIntervalMs, picture->IntervalMs());
  for (size_t expected : {1u, 2u, 0u, 1u}) {
    SendMessageW(host, WM_TIMER, kPictureFrameTimer, 0);
    EXPECT_EQ(expected, picture->FrameIndex());
  }
  // The same list again keeps the animation where it is.
  picture->ShowFrames({589, 590, 591, 4711}, 0);
  EXPECT_EQ(1u, picture->FrameIndex());

  // The frame is drawn at the picture's size: a white corner of the art.
  ASSERT_TRUE(gui::WaitIdle());
  const gui::CCapture image = gui::CaptureClient(host);
  EXPECT_EQ(RGB(255, 255, 255), image.At(2, 2));

  // A blinking overlay toggles on its own timer.
  picture->SetOverlayIcon(512, true);
  EXPECT_TRUE(picture->OverlayVisible());
  SendMessageW(host, WM_TIMER, kPictureBlinkTimer, 0);
  EXPECT_FALSE(picture->OverlayVisible());
  SendMessageW(host, WM_TIMER, kPictureBlinkTimer, 0);
  EXPECT_TRUE(picture->OverlayVisible());
  ASSERT_TRUE(gui::WaitIdle());
  // The icon sits in the upper right corner: the red of the error mark.
  const gui::CCapture withIcon = gui::CaptureClient(host);
  EXPECT_TRUE(gui::Near(RGB(210, 40, 40), withIcon.At(111 - 16, 6), 40));
  picture.reset();
  DestroyWindow(host);
}

TEST_F(SmallControls, FittedTextEndsInAnEllipsisWithinTheWidth) {
  HWND host = Static(19502, 10, 10, 120, 16);
  SetFittedText(host, L"Short");
  wchar_t text[256];
  GetWindowTextW(host, text, 256);
  EXPECT_STREQ(L"Short", text);

  const std::wstring longText = L"A document with a name far too long for the line it is shown in.pdf";
  SetFittedText(host, longText);
  GetWindowTextW(host, text, 256);
  const std::wstring shown = text;
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(L"...", shown.substr(shown.size() - 3));
  EXPECT_EQ(longText.substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));
  HDC dc = GetDC(host);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(host, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(host, dc);
  EXPECT_LE(size.cx, 120);

  // A surrogate pair is never cut in half.
  HDC screen = GetDC(nullptr);
  const std::wstring pairs = L"\U0001F5A8\U0001F5A8\U0001F5A8\U0001F5A8\U0001F5A8\U0001F5A8\U0001F5A8\U0001F5A8";
  for (int width = 0; width < 120; width += 3) {
    const std::wstring fitted = FitTextToWidth(screen, pairs, width);
    const std::wstring head = fitted.substr(0, fitted.size() - (fitted == pairs ? 0 : 3));
    EXPECT_EQ(0u, head.size() % 2) << width;
  }
  ReleaseDC(nullptr, screen);
  DestroyWindow(host);
}

TEST_F(SmallControls, TheLinkTextShowsItsStringInBoldOnOrange) {
  HWND host = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 90, 18, Dialog().Hwnd(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(388)), nullptr, nullptr);
  auto link = CLinkText::Attach(host, m_resources);
  ASSERT_TRUE(link);
  wchar_t text[64];
  GetWindowTextW(host, text, 64);
  EXPECT_STREQ(L"Buy Ink", text);
  LOGFONTW lf{};
  GetObjectW(link->Font(), sizeof(lf), &lf);
  EXPECT_EQ(FW_BOLD, lf.lfWeight);
  EXPECT_STREQ(L"MS Sans Serif", lf.lfFaceName);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(-MulDiv(9, GetDeviceCaps(screen, LOGPIXELSY), 72), lf.lfHeight);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(gui::WaitIdle());
  EXPECT_EQ(kLinkTextColour, gui::CaptureClient(host).At(1, 1));

  // A click reaches the dialog as the control's command.
  Dialog().ClearNotes();
  gui::PostMouse(host, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  gui::PostMouse(host, WM_LBUTTONUP, 5, 5, 0);
  gui::PumpUntil([&] { return !Dialog().Notes(WM_COMMAND).empty(); }, 2000);
  ASSERT_FALSE(Dialog().Notes(WM_COMMAND).empty());
  EXPECT_EQ(388, LOWORD(Dialog().Notes(WM_COMMAND).front().wParam));

  // Without its string the link does not come up at all.
  HMODULE self = GetModuleHandleW(nullptr);
  EXPECT_EQ(nullptr, CLinkText::Attach(host, self));
  link.reset();
  DestroyWindow(host);
}

}  // namespace
}  // namespace controls_test
