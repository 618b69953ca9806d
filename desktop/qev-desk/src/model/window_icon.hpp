#pragma once

#include <cstddef>

namespace qev::model {

inline constexpr int kWindowIconSize = 32;

// The 32 × 32 RGBA window icon built into the executable (4096 bytes).
const unsigned char* window_icon_rgba();

}  // namespace qev::model
