/*
 * Mac answers for the platform paths. The per-user temporary folder comes from confstr, and the
 * volumes root is empty.
 */
#include "update/platform_paths.hpp"

#include <unistd.h>

#include <optional>
#include <string>

namespace qev::update {

std::optional<std::string> system_temp_folder() {
  char buffer[1024];
  std::size_t length = confstr(_CS_DARWIN_USER_TEMP_DIR, buffer, sizeof buffer);
  // Zero means confstr had no value. A length above the buffer size means the text, counted with
  // its terminator, did not fit.
  if (length == 0 || length > sizeof buffer) return std::nullopt;
  return std::string(buffer);
}

std::string volumes_root() {
  return {};
}

}  // namespace qev::update
