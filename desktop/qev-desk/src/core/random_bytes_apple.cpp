#include <stdlib.h>

#include "core/random_bytes.hpp"

namespace qev {

// arc4random_buf draws from the kernel's generator and cannot fail.
std::optional<std::string> random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  arc4random_buf(bytes.data(), count);
  return bytes;
}

}  // namespace qev
