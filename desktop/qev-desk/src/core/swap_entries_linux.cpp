/*
 * Swaps two paths in one step with renameat2 and RENAME_EXCHANGE, relative to the working folder,
 * returning errno as a SysError.
 */
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>

#include "core/swap_entries.hpp"

namespace qev::core {

Result<void, SysError> swap_entries(const std::string& first, const std::string& second) {
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0)
    return Failure{SysError{errno}};
  return {};
}

}  // namespace qev::core
