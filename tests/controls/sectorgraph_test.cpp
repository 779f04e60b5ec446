// The sector graph: its angles and geometry, one instance at a time, and
// what each mode paints (pixels of the real window), with a screenshot of
// the modes side by side.
#include <cmath>

#include "controls_fixture.h"
#include "core/controls/sectorgraph.h"

namespace controls_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(SectorAngles, OfThePercentages) {
  struct Case {
    int percent;
    double angle;
    bool visible;
  };
  for (const Case& c : {Case{100, 180.0, true}, Case{1, -175.5, true}, Case{0, -180.0, false},
                        Case{50, 0.0, true}, Case{2, -172.8, true}, Case{25, -90.0, true}, Case{-4, 0.0, false},
                        Case{130, 180.0, true}}) {
    EXPECT_NEAR(c.angle, SectorAngle(c.percent), 1e-9) << c.percent;
    EXPECT_EQ(c.visible, SectorVisible(c.percent)) << c.percent;
  }
}

TEST(SectorAngles, GeometryOfTheGauge) {
  const RECT client{0, 0, 200, 80};
  const CSectorGeometry g = SectorGeometryOf(client, 50, kPi);
  EXPECT_EQ(100, g.centre.x);
  EXPECT_EQ(70, g.centre.y);  // bottom - height / 8
  EXPECT_DOUBLE_EQ(70.0, g.radiusX);
  EXPECT_DOUBLE_EQ(64.0, g.radiusY);
  EXPECT_EQ((POINT{30, 70}).x, g.startPoint.x);
  EXPECT_EQ(70, g.startPoint.y);
  EXPECT_EQ(170, g.endPoint.x);
  // 50 % points straight up; the needle reaches 85 % of the radii.
  EXPECT_EQ(100, g.valuePoint.x);
  EXPECT_EQ(6, g.valuePoint.y);
  EXPECT_EQ(100, g.needleTip.x);
  EXPECT_EQ(70 - static_cast<LONG>(std::lround(64 * 0.85)), g.needleTip.y);
}

class SectorGraphTest : public ControlsDialog {
 protected:
  std::unique_ptr<CSectorGraph> Make(int placeholderId, int x, const CSectorGraphSettings& s, int percent) {
    HWND placeholder = CreateControl("STATIC", placeholderId, x, 10, 120, 70);
    EXPECT_NE(nullptr, placeholder);
    auto graph = CSectorGraph::Create(Dialog().Hwnd(), placeholderId, m_resources, s);
    if (graph) graph->SetValue(percent);
    return graph;
  }
  gui::CCapture Capture(const CSectorGraph& graph) {
    EXPECT_TRUE(gui::WaitIdle()) << "not painted yet";
    return gui::CaptureClient(graph.Hwnd());
  }
};

CSectorGraphSettings Settings(int mode, int threshold = 0) {
  CSectorGraphSettings s;
  s.mode = mode;
  s.warningThreshold = threshold;
  s.sector = RGB(0, 255, 0);
  s.sectorWarning = RGB(255, 255, 0);
  s.fill = RGB(255, 255, 255);
  s.greyFill = RGB(153, 153, 153);
  return s;
}

TEST_F(SectorGraphTest, TakesThePlaceOfItsPlaceholderOneAtATime) {
  auto graph = Make(19600, 10, Settings(2), 40);
  ASSERT_TRUE(graph);
  EXPECT_FALSE(IsWindowVisible(Item(19600)));
  wchar_t name[64], cls[64];
  GetWindowTextW(graph->Hwnd(), name, 64);
  GetClassNameW(graph->Hwnd(), cls, 64);
  EXPECT_STREQ(kSectorGraphWindowName, name);
  EXPECT_STREQ(kSectorGraphClassName, cls);
  RECT rc;
  GetWindowRect(graph->Hwnd(), &rc);
  EXPECT_EQ(120, rc.right - rc.left);
  EXPECT_EQ(nullptr, Make(19601, 140, Settings(2), 10)) << "a second graph while one lives";
  graph.reset();
  EXPECT_TRUE(Make(19602, 140, Settings(2), 10)) << "and again once it is gone";
}

TEST_F(SectorGraphTest, ModesPaintSectorNeedleAndFill) {
  // Client 120 x 70: centre (60, 62), radii 42 x 56. A point in the upper
  // left quarter of the gauge lies in a 50 % sector; one in the upper right
  // does not.
  const POINT inSector{38, 40};
  const POINT outside{82, 40};
  struct Case {
    int mode;
    int threshold;
    COLORREF sectorPixel;
    COLORREF otherPixel;
  };
  const Case cases[] = {
      {2, 0, RGB(0, 255, 0), RGB(255, 255, 255)},
      {2, 50, RGB(255, 255, 0), RGB(255, 255, 255)},  // at or below the threshold: warning colour
      {1, 0, RGB(255, 255, 255), RGB(255, 255, 255)},  // no sector in mode 1
      {0, 0, RGB(153, 153, 153), RGB(153, 153, 153)},  // grey, no sector
      {9, 0, RGB(153, 153, 153), RGB(153, 153, 153)},
  };
  for (const Case& c : cases) {
    auto graph = Make(19610, 10, Settings(c.mode, c.threshold), 50);
    ASSERT_TRUE(graph);
    const gui::CCapture image = Capture(*graph);
    EXPECT_EQ(c.sectorPixel, image.At(inSector.x, inSector.y)) << "mode " << c.mode;
    EXPECT_EQ(c.otherPixel, image.At(outside.x, outside.y)) << "mode " << c.mode;
    EXPECT_EQ(RGB(255, 255, 255), image.At(2, 2)) << "outside the gauge";
    // The needle of 50 % points up from the centre (modes without one show the fill).
    const bool needle = c.mode != 1;
    EXPECT_EQ(needle, image.At(60, 30) == RGB(0, 0, 0)) << "mode " << c.mode;
    graph.reset();
    DestroyWindow(Item(19610));
  }
}

TEST_F(SectorGraphTest, ScreenshotOfTheModes) {
  // One at a time: paint each into the dialog, copy it aside, then the next.
  gui::CCapture sheet(6 * 124, 74);
  int i = 0;
  for (const int mode : {0, 2, 3, 4, 5, 6}) {
    CSectorGraphSettings s = Settings(mode, 20);
    s.markerOn = true;
    s.marker = POINT{90, 30};
    auto graph = Make(19620, 10, s, mode == 3 ? 15 : 65);
    ASSERT_TRUE(graph);
    const gui::CCapture one = Capture(*graph);
    for (int y = 0; y < one.Height(); ++y)
      for (int x = 0; x < one.Width(); ++x) {
        const COLORREF c = one.At(x, y);
        sheet.Bits()[size_t(y + 2) * sheet.Width() + i * 124 + x + 2] =
            (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      }
    graph.reset();
    DestroyWindow(Item(19620));
    ++i;
  }
  EXPECT_TRUE(gui::SaveScreenshot(sheet, L"sector-graph-modes"));
}

}  // namespace
}  // namespace controls_test
