#pragma once

#include <string>
#include <string_view>

namespace qev::host {

// `login_ok`, with concurrent probes of the same host sharing the one in
// flight: callers that arrive while it runs wait for its answer instead of
// starting a curl each. A probe that starts after it ended runs afresh.
bool shared_login_ok(const std::string& curl, std::string_view base);

}  // namespace qev::host
