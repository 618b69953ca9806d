#pragma once

#include <string>

#include "core/result.hpp"
#include "core/sys_error.hpp"

namespace qev::core {

// Exchanges the entries at two existing paths on one volume in one step: at
// no moment does either path name nothing or a mix of both. One file per
// platform.
Result<void, SysError> swap_entries(const std::string& first, const std::string& second);

}  // namespace qev::core
