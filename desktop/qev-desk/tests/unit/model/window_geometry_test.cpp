#include "model/window_geometry.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qev::model;

TEST(WindowGeometry, TopLeftPlacementOnEachScreen) {
  struct Case {
    Frame screen;
    int x, y;
    Point want;
  };
  const Case cases[] = {
      {{0, 0, 1512, 982}, 80, 48, {80, 934}},         // the primary screen
      {{1512, 0, 2560, 1440}, 80, 48, {1592, 1392}},  // a screen to its right
      {{0, -1080, 1920, 1080}, 80, 48, {80, -48}},    // a screen below it
      {{0, 0, 1512, 982}, 0, 0, {0, 982}},
  };
  for (const auto& c : cases) {
    Point got = appkit_top_left(c.screen, c.x, c.y);
    EXPECT_DOUBLE_EQ(got.x, c.want.x);
    EXPECT_DOUBLE_EQ(got.y, c.want.y);
    // Reading the position back gives what was asked for.
    Frame window{got.x, got.y - 900, 1440, 900};
    Point back = top_left_position(c.screen, window);
    EXPECT_DOUBLE_EQ(back.x, c.x);
    EXPECT_DOUBLE_EQ(back.y, c.y);
  }
}

TEST(WindowGeometry, ButtonsSitAtTheInsetAndKeepTheirSpacing) {
  // A standard title bar: 28 points, 14-point buttons at x 7, 27, 47.
  TitleBarLayout layout = title_bar_layout(900, 28, 14, {7, 27, 47}, 16, 18);
  EXPECT_DOUBLE_EQ(layout.bar_height, 32);  // grown so the buttons fit
  EXPECT_DOUBLE_EQ(layout.bar_y, 868);
  EXPECT_DOUBLE_EQ(layout.bar_height - layout.button_y - 14, 18);  // top edge 18 from the top
  EXPECT_EQ(layout.button_x, (std::vector<double>{16, 36, 56}));
}

TEST(WindowGeometry, TallTitleBarKeepsItsHeight) {
  TitleBarLayout layout = title_bar_layout(700, 52, 14, {20, 40}, 16, 18);
  EXPECT_DOUBLE_EQ(layout.bar_height, 52);
  EXPECT_DOUBLE_EQ(layout.bar_y, 648);
  EXPECT_DOUBLE_EQ(layout.button_y, 20);
  EXPECT_EQ(layout.button_x, (std::vector<double>{16, 36}));
  EXPECT_TRUE(title_bar_layout(700, 28, 14, {}, 16, 18).button_x.empty());
}

}  // namespace
