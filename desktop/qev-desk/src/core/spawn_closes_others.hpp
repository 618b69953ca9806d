#pragma once

#include <spawn.h>

namespace qev::proc::detail {

// Makes a spawn hand the child its standard input, output and error and
// nothing else of this process: every other descriptor is closed in the child,
// close-on-exec or not. Added once the standard streams are wired. 0 or an
// errno value. One file per platform, which have different means for it.
int close_others_in_child(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes);

}  // namespace qev::proc::detail
