#pragma once

#include <vector>

namespace qev::model {

// A rectangle as AppKit gives it: origin at the bottom-left, y growing upwards.
struct Frame {
  double x = 0, y = 0, width = 0, height = 0;
};

struct Point {
  double x = 0, y = 0;
};

// The window definition places windows from the top-left corner of the screen;
// AppKit's screen coordinates start at the bottom-left. `screen` is the frame
// of the screen that holds the window.
Point appkit_top_left(const Frame& screen, int x, int y);
// The inverse: where a window frame sits, seen from the screen's top-left.
Point top_left_position(const Frame& screen, const Frame& window);

// Where the window buttons go so that the first one's top-left corner sits at
// (inset_x, inset_y) from the window's top-left, the others keeping their
// spacing. bar_height above the title bar's own: it must grow for them.
struct TitleBarLayout {
  double bar_height = 0;  // the height the buttons need, at least the bar's own
  double bar_y = 0;       // its origin in the window's frame view (top-aligned)
  double button_y = 0;    // each button's origin inside the bar
  std::vector<double> button_x;
};

TitleBarLayout title_bar_layout(double window_height, double bar_height, double button_height,
                                const std::vector<double>& button_x, int inset_x, int inset_y);

}  // namespace qev::model
