/*
 * Holds the main window's defaults (label, boot page, title, placement, size limits, title-bar
 * button inset, translucency and background colour) and converts 0–255 colour channels to 0–1
 * doubles.
 */
#pragma once

#include <string>

namespace qev::model {

struct Rgba {
  int red, green, blue, alpha;
};

// The same colour with each channel from 0 to 1, as the toolkits take it.
struct UnitRgba {
  double red, green, blue, alpha;
};
// Each channel is divided by 255, so the default background alpha of 220 becomes about 0.863.
inline UnitRgba unit_rgba(const Rgba& colour) {
  return {colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0};
}

struct WindowDefinition {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "KELVO Desk";
  int x = 80, y = 48;
  int width = 1440, height = 900;
  int min_width = 1100, min_height = 700;
  bool overlay_title_bar = true;
  bool title_hidden = true;
  int buttons_x = 16, buttons_y = 18;
  bool transparent = true;
  Rgba background{0, 11, 28, 220};
  bool decorations = true, shadow = true;
  bool resizable = true, minimizable = true, closable = true;
  bool visible = true;
};

}  // namespace qev::model
