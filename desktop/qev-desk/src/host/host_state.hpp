#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/guarded.hpp"
#include "core/process.hpp"

namespace qev::host {

inline constexpr std::uint16_t kDefaultPort = 7480;
inline constexpr char kDefaultBaseUrl[] = "http://127.0.0.1:7480";

// "http://127.0.0.1:" and the port.
std::string local_base_url(std::uint16_t port);

struct StartupValues {
  std::uint16_t port = kDefaultPort;
  std::string base_url = kDefaultBaseUrl;
};

// From the values of QEV_DESK_PORT and QEV_DESK_HOST (nullopt when unset). A
// port that does not parse gives 7480; a host value that is valid UTF-8 is the
// base URL exactly as given, else the local base URL of the port.
StartupValues startup_values(const std::optional<std::string>& desk_port,
                             const std::optional<std::string>& desk_host);
StartupValues startup_values_from_environment();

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
