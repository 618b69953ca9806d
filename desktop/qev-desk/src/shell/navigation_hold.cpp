#include "shell/navigation_hold.hpp"

#include "model/content_policy.hpp"
#include "model/permissions.hpp"

namespace qev::shell {

void NavigationHold::cleared() {
  pending_ = false;
  release(true);
}

bool NavigationHold::holds(std::string_view url, std::function<void(bool proceed)> decide) {
  if (!pending_ || acl::origin_matches(model::kAppOrigin, url)) return false;
  held_.push_back(std::move(decide));
  return true;
}

void NavigationHold::release(bool proceed) {
  auto held = std::move(held_);
  held_.clear();
  for (auto& decide : held) decide(proceed);
}

}  // namespace qev::shell
