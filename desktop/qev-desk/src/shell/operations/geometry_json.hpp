#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "shell/window_controls.hpp"

namespace qev::shell {

nlohmann::json position_json(WindowPosition position);  // {"x", "y"}
nlohmann::json size_json(WindowSize size);              // {"height", "width"}
// {"name", "position", "scale_factor", "size", "work_area": {"position", "size"}}
nlohmann::json monitor_json(const Monitor& monitor);

// The monitor whose area holds the point; the first of several that overlap.
std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, WindowPosition point);

}  // namespace qev::shell
