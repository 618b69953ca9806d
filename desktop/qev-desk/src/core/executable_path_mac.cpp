#include <mach-o/dyld.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/bundle.hpp"

namespace qev::core {

// The path the executable was started with may hold symbolic links and "..":
// resolve it, as /proc/self/exe does on Linux.
std::optional<std::string> current_executable() {
  uint32_t size = PATH_MAX;
  std::vector<char> path(size);
  if (_NSGetExecutablePath(path.data(), &size) != 0) {
    path.resize(size);
    if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  }
  char resolved[PATH_MAX];
  if (!realpath(path.data(), resolved)) return std::nullopt;
  return std::string(resolved);
}

}  // namespace qev::core
