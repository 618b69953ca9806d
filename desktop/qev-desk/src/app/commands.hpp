#pragma once

#include "app_context.hpp"

namespace qev::app {

// The page command dispatcher. True when the name is one of the eight
// commands (the call is then answered exactly once, now or later); false,
// untouched, otherwise.
bool handle_command(const AppHandle& app, const shell::Call& call);

}  // namespace qev::app
