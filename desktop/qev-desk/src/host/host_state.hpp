#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/guarded.hpp"
#include "core/local_desk.hpp"
#include "core/process.hpp"

namespace qev::host {

inline constexpr std::uint16_t kDefaultPort = 7480;

// "http://127.0.0.1:" and the port.
std::string local_base_url(std::uint16_t port);

// What start-up takes from QEV_DESK_PORT and QEV_DESK_HOST.
struct StartupValues {
  std::uint16_t port = kDefaultPort;
  std::string base_url = kLocalDeskBase;
  // The named desk host, trimmed and without "/" at its end: the launch
  // probes it first.
  std::optional<std::string> named_host;
  // Why QEV_DESK_HOST is ignored: one line for standard error.
  std::optional<std::string> ignored_host;
};

// From the values of QEV_DESK_PORT and QEV_DESK_HOST (nullopt when unset),
// read once at start-up. A port that does not parse gives 7480. A host value
// is taken only when, trimmed and without "/" at its end, it is an http or
// https URL: the start-up base URL is then the value exactly as given, else
// the local base URL of the port, as if the variable were unset.
StartupValues startup_values(const std::optional<std::string>& desk_port,
                             const std::optional<std::string>& desk_host);

// Where the desk host is and whether this application started it. Every field
// has a lock of its own; no operation holds two at once.
class HostState {
 public:
  explicit HostState(const StartupValues& values = {});

  // The desk host process this application started and that answered.
  Guarded<std::optional<proc::Child>> child;
  Guarded<bool> owned{false};
  Guarded<std::string> base_url;
  Guarded<std::uint16_t> port;

  // A copy of base_url; the default local URL when its lock is broken.
  std::string base();
  // Stores the port, then its local base URL; each store is skipped when its
  // lock is broken.
  void set_live(std::uint16_t new_port);
};

std::optional<std::string> environment_value(const char* name);

}  // namespace qev::host
