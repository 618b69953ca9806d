#include <fcntl.h>
#include <unistd.h>

#include <initializer_list>

#include "core/spawn_closes_others.hpp"

namespace qev::proc::detail {

// Darwin closes every descriptor the file actions did not name when the spawn
// has POSIX_SPAWN_CLOEXEC_DEFAULT; the standard streams that are inherited
// rather than wired are named here. A stream the application itself lacks
// stays closed in the child, as it would on Linux.
int close_others_in_child(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes) {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) == -1) continue;
    if (int error = posix_spawn_file_actions_addinherit_np(&actions, fd)) return error;
  }
  short flags = 0;
  if (int error = posix_spawnattr_getflags(&attributes, &flags)) return error;
  return posix_spawnattr_setflags(&attributes,
                                  static_cast<short>(flags | POSIX_SPAWN_CLOEXEC_DEFAULT));
}

}  // namespace qev::proc::detail
