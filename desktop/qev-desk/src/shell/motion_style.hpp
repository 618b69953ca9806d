#pragma once

#include <string_view>

namespace qev::shell {

// What every page of the window gets while the desktop asks for less motion:
// animations and transitions jump to their end (their events still fire) and
// scrolling jumps. A user style sheet, so a page's own rules, important ones
// included, cannot bring the motion back.
inline constexpr std::string_view kReducedMotionStyle =
    "*, *::before, *::after {"
    " animation-delay: 0s !important; animation-duration: 0s !important;"
    " animation-iteration-count: 1 !important;"
    " transition-delay: 0s !important; transition-duration: 0s !important;"
    " scroll-behavior: auto !important; }";

}  // namespace qev::shell
