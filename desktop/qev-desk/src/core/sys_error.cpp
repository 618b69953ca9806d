/*
 * Formats a code as strerror's description followed by "(os error N)".
 */
#include "core/sys_error.hpp"

#include <cstring>

namespace qev {

std::string SysError::text() const {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

}  // namespace qev
