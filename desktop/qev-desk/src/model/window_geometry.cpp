/*
 * Converts between top-left window placement and AppKit's bottom-left screen coordinates, and lays
 * out title-bar buttons at a chosen inset from the window's top-left.
 */
#include "model/window_geometry.hpp"

#include <algorithm>

namespace qev::model {

// On a screen at y 0 that is 1000 tall, (80, 48) gives y 952: the window's top edge in AppKit
// coordinates.
Point appkit_top_left(const Frame& screen, int x, int y) {
  return {screen.x + x, screen.y + screen.height - y};
}

Point top_left_position(const Frame& screen, const Frame& window) {
  return {window.x - screen.x, screen.y + screen.height - (window.y + window.height)};
}

// With a 28 bar, 14-tall buttons and inset_y 18, the bar grows to 32 and button_y is 0. Button x
// values are shifted so the first sits at inset_x and the others keep their gaps.
TitleBarLayout title_bar_layout(double window_height, double bar_height, double button_height,
                                const std::vector<double>& button_x, int inset_x, int inset_y) {
  TitleBarLayout out;
  out.bar_height = std::max(bar_height, inset_y + button_height);
  out.bar_y = window_height - out.bar_height;
  out.button_y = out.bar_height - inset_y - button_height;
  double first = button_x.empty() ? 0 : button_x.front();
  for (double x : button_x) out.button_x.push_back(inset_x + (x - first));
  return out;
}

}  // namespace qev::model
