/*
 * Builds the JSON objects pages receive for window positions, sizes and monitors, and finds the
 * monitor that contains a point. Every coordinate and size goes through number, so whole values
 * are written as integers.
 */
#include "shell/operations/geometry_json.hpp"

#include <algorithm>

#include "shell/operations/operation.hpp"

namespace qev::shell {

using nlohmann::json;

json position_json(WindowPosition position) {
  return json{{"x", number(position.x)}, {"y", number(position.y)}};
}

json size_json(WindowSize size) {
  return json{{"width", number(size.width)}, {"height", number(size.height)}};
}

json monitor_json(const Monitor& monitor) {
  return json{{"name", monitor.name},
              {"position", position_json(monitor.position)},
              {"size", size_json(monitor.size)},
              {"work_area",
               {{"position", position_json(monitor.work_position)},
                {"size", size_json(monitor.work_size)}}},
              {"scale_factor", number(monitor.scale_factor)}};
}

std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, WindowPosition point) {
  auto holds = [&](const Monitor& m) {
    // Bounds are half-open: a monitor at x 0 with width 1920 holds x 0 through 1919, so a point at
    // 1920 belongs to the monitor to its right.
    return point.x >= m.position.x && point.x < m.position.x + m.size.width &&
           point.y >= m.position.y && point.y < m.position.y + m.size.height;
  };
  auto it = std::find_if(monitors.begin(), monitors.end(), holds);
  if (it == monitors.end()) return std::nullopt;
  return *it;
}

}  // namespace qev::shell
