/*
 * Answers for the platform paths on systems other than a Mac. There is no system temporary folder,
 * so user_temp_folder falls back to TMPDIR or "/tmp", and the volumes root comes from
 * QEV_STANDIN_ROOT or "qev-standin" under that folder.
 */
#include "update/platform_paths.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace qev::update {

std::optional<std::string> system_temp_folder() {
  return std::nullopt;
}

// Must agree with tools/macos/hdiutil.
std::string volumes_root() {
  const char* root = std::getenv("QEV_STANDIN_ROOT");
  if (root && *root) return root;
  return user_temp_folder() + "/qev-standin";
}

}  // namespace qev::update
