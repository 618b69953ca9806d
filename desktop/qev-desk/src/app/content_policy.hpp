#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qev::app {

// The shell's own origins and endpoints.
inline constexpr std::string_view kAppScheme = "qev";
inline constexpr std::string_view kAppOrigin = "qev://localhost";
inline constexpr std::string_view kIpcScheme = "qev-ipc";
inline constexpr std::string_view kIpcEndpoint = "qev-ipc://localhost";
inline constexpr std::string_view kIpcHttpEndpoint = "http://qev-ipc.localhost";

struct PolicySources {
  std::string office_mini_origin;   // "http://" address ":*"
  std::string cloud_worker_origin;  // "https://" host
  std::vector<std::string> ipc_endpoints{std::string(kIpcEndpoint),
                                         std::string(kIpcHttpEndpoint)};
  static PolicySources from_build();
};

std::string content_security_policy(const PolicySources& sources);

// The policy sent with one HTML page: the recorded script hashes join
// script-src and the serve-time nonce joins style-src.
std::string page_policy(std::string_view policy, const std::vector<std::string_view>& script_hashes,
                        std::string_view style_nonce);

}  // namespace qev::app
