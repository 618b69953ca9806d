#pragma once

#include <string>

namespace qev {

// An operating-system error, shown as "{description} (os error {number})".
struct SysError {
  int code = 0;
  std::string text() const;
};

}  // namespace qev
