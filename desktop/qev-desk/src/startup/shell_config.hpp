#pragma once

#include <vector>

#include "model/assets.hpp"
#include "shell/shell.hpp"

namespace qev::startup {

// What the shell is given at start: the window, the embedded assets and the
// identity, policy and permission settings of the package.
shell::Config shell_config(const std::vector<assets::EmbeddedAsset>& assets);

}  // namespace qev::startup
