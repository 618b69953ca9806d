#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/build_settings.hpp"
#include "core/bundle.hpp"
#include "core/home.hpp"
#include "core/result.hpp"
#include "host/host_state.hpp"
#include "host/loopback.hpp"

namespace qev::host {

inline constexpr std::uint16_t kFirstLocalPort = 7480;
inline constexpr std::uint16_t kLastLocalPort = 7489;

// What the launch depends on. The defaults are the running application's;
// tests hand in their own.
struct LaunchSettings {
  // The named desk host, as start-up took it from QEV_DESK_HOST.
  std::optional<std::string> desk_host;
  std::string office_mini = std::string("http://") + build::kOfficeMiniAddress + ":7480";
  std::string cloud_worker = std::string("https://") + build::kCloudWorkerHost;
  std::optional<std::string> executable = core::current_executable();
  std::string project_dir = build::kProjectDir;
  std::string curl = build::kCurl;
  // PATH and the home folder for the Node runtime search.
  std::optional<std::string> path = environment_value("PATH");
  std::optional<std::string> home = home_folder();
  std::chrono::milliseconds connect_deadline = kConnectDeadline;
  std::chrono::milliseconds pause{150};
  int pauses = 200;
};

// The named desk host, when there is one, then the office Mac mini, then the
// cloud worker.
std::vector<std::string> remote_candidates(const LaunchSettings& settings);

// The number after a candidate's last ":", when it is a port.
std::optional<std::uint16_t> candidate_port(std::string_view candidate);

// Finds a desk host that answers: a remote one, else (not from a package) one
// on the first suitable local port 7480–7489, reused or started from the
// repository. Records it in the state, or fails with the message for the
// status line. Blocks for the whole decision.
Result<void> ensure_host(HostState& state, const LaunchSettings& settings = LaunchSettings{});

}  // namespace qev::host
