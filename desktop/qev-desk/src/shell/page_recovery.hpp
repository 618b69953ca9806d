#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace qev::shell {

// What the window does when its web content process ends abnormally (a
// crash, a kill from outside, the memory limit): it loads what was showing
// again, unless the process keeps ending. A third end within a minute is a
// crash loop: the window then shows the application's own page, and when that
// page ends in the loop too, nothing more is tried. Main thread.
class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kEndsInALoop = 3;
  static constexpr Clock::duration kLoopWindow = std::chrono::minutes(1);

  enum class Step { reload, show_stopped_page, nothing_more };
  // `stopped_page_shows`: the process that ended was showing the
  // application's own page.
  Step process_ended(Clock::time_point now, bool stopped_page_shows);

 private:
  std::deque<Clock::time_point> ends_;  // within the window, oldest first
};

}  // namespace qev::shell
