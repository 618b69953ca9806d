#include <unistd.h>

#include "core/spawn_closes_others.hpp"

namespace qev::proc::detail {

// glibc 2.34 and later: closes every descriptor from 3 up in the child, after
// the standard streams have been wired.
int close_others_in_child(posix_spawn_file_actions_t& actions, posix_spawnattr_t&) {
  return posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
}

}  // namespace qev::proc::detail
