// The pixel scale of the track bar on its own: where each position lands and
// which position a pixel picks.
#include <gtest/gtest.h>

#include "core/controls/trackscale.h"

namespace {

struct ScaleCase {
  int positions;
  int width;
  bool compressed;
  int perUnit;
};

class TrackScaleLayout : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(TrackScaleLayout, SpreadsTheChannelEvenlyAndEndsAtItsRightEdge) {
  const ScaleCase c = GetParam();
  CTrackScale scale;
  scale.Compute(c.positions, c.width);
  EXPECT_EQ(c.compressed, scale.Compressed());
  EXPECT_EQ(c.perUnit, scale.PerUnit());
  EXPECT_EQ(0, scale.Offset(0));
  // Every pixel of the channel is used except the final remainder.
  EXPECT_EQ(c.width - scale.FinalRemainder(), scale.Offset(c.positions));
  EXPECT_LE(scale.FinalRemainder(), 1) << "three divisors leave at most one pixel here";
  // Offsets never go back, and no step is wider than the base step plus the
  // three extra pixels the divisors can add.
  const int maxStep = (scale.Compressed() ? 1 : scale.PerUnit()) + 3;
  for (int i = 1; i <= c.positions; ++i) {
    const int step = scale.Offset(i) - scale.Offset(i - 1);
    ASSERT_GE(step, 0) << "position " << i;
    ASSERT_LE(step, maxStep) << "position " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TrackScaleLayout,
                         ::testing::Values(ScaleCase{100, 60, true, 2},   // two positions per pixel
                                           ScaleCase{10, 100, false, 10}, // exact fit
                                           ScaleCase{7, 100, false, 14},  // remainder 2
                                           ScaleCase{1, 116, false, 116}, ScaleCase{13, 200, false, 15},
                                           ScaleCase{50, 49, true, 2}, ScaleCase{65535, 116, true, 561},
                                           ScaleCase{255, 116, true, 3}));

TEST(TrackScale, HundredPositionsOverSixtyPixels) {
  CTrackScale scale;
  scale.Compute(100, 60);
  ASSERT_TRUE(scale.Compressed());
  EXPECT_EQ(2, scale.PerUnit());
  // 100 / 2 = 50 pixels plus one extra pixel every 10 positions.
  EXPECT_EQ(10, scale.Divisor(0));
  EXPECT_EQ(0, scale.Divisor(1));
  EXPECT_EQ(6, scale.Offset(10));
  EXPECT_EQ(30, scale.Offset(50));
  EXPECT_EQ(0, scale.FinalRemainder());
}

TEST(TrackScale, ASinglePixelRemainderIsLeftOver) {
  CTrackScale scale;
  scale.Compute(3, 10);  // 3 pixels per position, 1 left
  EXPECT_EQ(1, scale.FinalRemainder());
  EXPECT_EQ(0, scale.Divisor(0));
  EXPECT_EQ(9, scale.Offset(3));
}

TEST(TrackScale, NoRoomPutsEveryPositionOnTheFirstPixel) {
  CTrackScale scale;
  for (int width : {0, -20}) {
    scale.Compute(5, width);
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(0, scale.Offset(i));
    EXPECT_EQ(5, scale.PositionAt(0));
    EXPECT_EQ(0, scale.PositionAt(-1));
  }
}

TEST(TrackScale, PixelPicksTheNearestPositionAndTiesGoHigher) {
  CTrackScale scale;
  scale.Compute(10, 100);  // position i at 10 i
  struct {
    int pixel;
    int position;
  } cases[] = {{-3, 0}, {0, 0}, {4, 0}, {5, 1}, {14, 1}, {15, 2}, {16, 2}, {95, 10}, {100, 10}, {250, 10}};
  for (const auto& c : cases) EXPECT_EQ(c.position, scale.PositionAt(c.pixel)) << "pixel " << c.pixel;
}

TEST(TrackScale, CompressedPixelsPickThePositionsThatLieThere) {
  CTrackScale scale;
  scale.Compute(100, 60);
  for (int i = 0; i <= 100; ++i)
    EXPECT_EQ(scale.Offset(i), scale.Offset(scale.PositionAt(scale.Offset(i)))) << "position " << i;
  EXPECT_EQ(0, scale.PositionAt(0));
  EXPECT_EQ(100, scale.PositionAt(60));
}

}  // namespace
