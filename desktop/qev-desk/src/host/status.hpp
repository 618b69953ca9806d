#pragma once

#include <string>

#include "core/build_settings.hpp"
#include "host/host_state.hpp"

namespace qev::host {

// The page command's answer: {"ok","ownedByApp","base","message"}, compact.
// Probes the host outside every lock.
std::string host_status(HostState& state, const std::string& curl = build::kCurl);

// For the destroyed event of the window "main": kills and reaps the desk host
// this application started. Does nothing when the host is not owned or the
// handle was already taken.
void on_main_window_destroyed(HostState& state);

}  // namespace qev::host
