#pragma once

#include <string_view>

#include "model/assets.hpp"
#include "shell/shell.hpp"

namespace qev::shell {

// The embedded asset at `path` of the application's own scheme, with the
// content policy under a fresh nonce, never cached.
assets::Response serve_asset(const Config& config, std::string_view path);

}  // namespace qev::shell
