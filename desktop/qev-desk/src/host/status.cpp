#include "host/status.hpp"

#include <nlohmann/json.hpp>

#include "host/shared_probe.hpp"

namespace qev::host {

std::string host_status(HostState& state, const std::string& curl) {
  std::string base = state.base();
  bool up = shared_login_ok(curl, base);
  bool owned = state.owned.with([](bool& o) { return o; }).value_or(false);
  nlohmann::ordered_json status = {
      {"ok", up},
      {"ownedByApp", owned},
      {"base", base},
      {"message", up ? "Desk host is up." : "Desk host is not answering."}};
  return status.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void on_main_window_destroyed(HostState& state) {
  if (!state.owned.with([](bool& o) { return o; }).value_or(false)) return;
  state.child.with([](std::optional<proc::Child>& slot) {
    std::optional<proc::Child> child = std::exchange(slot, std::nullopt);
    if (!child) return;
    child->kill();
    child->wait();
  });
}

}  // namespace qev::host
