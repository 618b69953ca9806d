/*
 * Hands out the window icon's RGBA bytes, which are linked in as an external C array.
 */
#include "model/window_icon.hpp"

extern "C" const unsigned char qev_window_icon[];

namespace qev::model {

const unsigned char* window_icon_rgba() {
  return qev_window_icon;
}

}  // namespace qev::model
