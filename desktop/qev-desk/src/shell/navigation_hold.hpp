#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace qev::shell {

// While what an earlier session's hosts left in the website data is cleared,
// navigations away from the application's own pages wait. Each held
// navigation is decided exactly once: allowed when the data is gone, refused
// when the window goes first. Main thread.
class NavigationHold {
 public:
  void clearing_started() { pending_ = true; }
  // The data is gone: held navigations go on, later ones are not held.
  void cleared();
  // True when `decide` is kept for later; false when the navigation may go on now.
  bool holds(std::string_view url, std::function<void(bool proceed)> decide);
  // The window goes: held navigations are refused.
  void window_gone() { release(false); }

 private:
  void release(bool proceed);

  bool pending_ = false;
  std::vector<std::function<void(bool proceed)>> held_;
};

}  // namespace qev::shell
