#pragma once

#include <cstdint>
#include <string>

namespace qev::preflight {

// "812 MB" below one GiB, else "16.0 GB"; rounds to nearest, ties to even.
std::string size_text(std::uint64_t bytes);

}  // namespace qev::preflight
