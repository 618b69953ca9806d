#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/host_state.hpp"
#include "host/shared_probe.hpp"

namespace qev::host {

// The page command: `answer` gets {"ok","ownedByApp","base","message"},
// compact, once the probe it joined or started has ended (see
// join_login_probe), or nothing when the call was refused. Probes the host
// outside every lock; `state` must outlive the probe.
void host_status(HostState& state, const std::string& curl,
                 std::function<void(std::optional<std::string>)> answer, const ProbeRunner& run);

// For the destroyed event of the window "main": stops the desk host this
// application started, with every process of its group (SIGTERM, then SIGKILL
// after the stop bound), and reaps it. Does nothing when the host is not owned
// or the handle was already taken.
void on_main_window_destroyed(HostState& state);

}  // namespace qev::host
