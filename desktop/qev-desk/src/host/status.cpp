/*
 * Answers the page's host-status command through a shared login probe, and stops an owned host
 * when the main window goes away.
 */
#include "host/status.hpp"

#include <nlohmann/json.hpp>

#include "core/json_text.hpp"
#include "host/shared_probe.hpp"

namespace qev::host {

void host_status(HostState& state, const std::string& curl,
                 std::function<void(std::optional<std::string>)> answer, const ProbeRunner& run) {
  std::string base = state.base();
  // base is copied now, so the answer names the URL that was probed; owned is read only when the
  // probe settles.
  auto settle = [&state, base, answer = std::move(answer)](ProbeAnswer probe) {
    if (probe == ProbeAnswer::refused) return answer(std::nullopt);
    bool up = probe == ProbeAnswer::up;
    bool owned = state.owned.with([](bool& o) { return o; }).value_or(false);
    nlohmann::ordered_json status = {
        {"ok", up},
        {"ownedByApp", owned},
        {"base", base},
        {"message", up ? "Desk host is up." : "Desk host is not answering."}};
    answer(json_text(status));
  };
  join_login_probe(curl, base, std::move(settle), run);
}

void on_main_window_destroyed(HostState& state) {
  // A broken owned lock counts as not owned, and nothing is stopped.
  if (!state.owned.with([](bool& o) { return o; }).value_or(false)) return;
  state.child.with([](std::optional<proc::Child>& slot) {
    // Taking the handle out of the slot means a second call finds nothing to stop.
    std::optional<proc::Child> child = std::exchange(slot, std::nullopt);
    if (child) child->stop();
  });
}

}  // namespace qev::host
