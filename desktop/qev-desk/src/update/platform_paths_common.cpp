/*
 * Picks the user's temporary folder from TMPDIR, then from the system's per-user folder, then
 * "/tmp". An empty TMPDIR counts as unset.
 */
#include "update/platform_paths.hpp"

#include <cstdlib>

namespace qev::update {

std::string user_temp_folder() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir && *tmpdir) return tmpdir;
  return system_temp_folder().value_or("/tmp");
}

}  // namespace qev::update
