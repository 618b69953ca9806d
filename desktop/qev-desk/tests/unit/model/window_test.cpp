/*
 * Pins every default of WindowDefinition for the main window: label, title, page, geometry, button
 * inset, background and window flags. Changing any default fails here.
 */
#include <gtest/gtest.h>

#include "model/window_definition.hpp"

namespace {

using namespace qev::app;

TEST(WindowDefinition, MainWindowValues) {
  WindowDefinition w;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "KELVO Desk");
  EXPECT_EQ(w.page, "index.html");
  // Tying the fields against make_tuple checks a whole group in one assertion and prints the group
  // on a mismatch.
  EXPECT_EQ(std::tie(w.x, w.y, w.width, w.height, w.min_width, w.min_height),
            std::make_tuple(80, 48, 1440, 900, 1100, 700));
  EXPECT_EQ(std::tie(w.buttons_x, w.buttons_y), std::make_tuple(16, 18));
  EXPECT_TRUE(w.transparent && w.title_hidden && w.overlay_title_bar);
  EXPECT_EQ(std::tie(w.background.red, w.background.green, w.background.blue, w.background.alpha),
            std::make_tuple(0, 11, 28, 220));
  EXPECT_TRUE(w.decorations && w.shadow && w.resizable && w.maximizable && w.minimizable &&
              w.closable && w.visible && w.focus);
  EXPECT_FALSE(w.centered || w.fullscreen || w.maximized || w.always_on_top || w.always_on_bottom ||
               w.all_workspaces || w.content_protected);
}

}  // namespace
