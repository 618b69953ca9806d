#include <stdio.h>

#include <cerrno>

#include "core/swap_entries.hpp"

namespace qev::core {

// ENOTSUP on a volume that cannot swap (APFS and HFS+ can).
Result<void, SysError> swap_entries(const std::string& first, const std::string& second) {
  if (::renamex_np(first.c_str(), second.c_str(), RENAME_SWAP) != 0)
    return Failure{SysError{errno}};
  return {};
}

}  // namespace qev::core
