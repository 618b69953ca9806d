#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qev {

// `count` bytes from the system's cryptographic random source; nothing when
// it fails. One file per platform.
std::optional<std::string> random_bytes(std::size_t count);

}  // namespace qev
