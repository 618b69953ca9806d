#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qev::model {

// The shell's own origins and endpoints.
inline constexpr std::string_view kAppScheme = "qev";
inline constexpr std::string_view kAppOrigin = "qev://localhost";

struct PolicySources {
  std::string office_mini_origin;   // "http://" address ":*"
  std::string cloud_worker_origin;  // "https://" host
  // The page command channel is a script-message handler, not a URL, so by
  // default it needs no source of its own.
  std::vector<std::string> channel_endpoints;
  static PolicySources from_build();
};

std::string content_security_policy(const PolicySources& sources);

// The policy sent with one HTML page: the recorded script hashes join
// script-src and the serve-time nonce joins style-src.
std::string page_policy(std::string_view policy, const std::vector<std::string_view>& script_hashes,
                        std::string_view style_nonce);

}  // namespace qev::model
