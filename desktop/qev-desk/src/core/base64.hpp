#pragma once

#include <string>
#include <string_view>

namespace qev::base64 {

// RFC 4648 base64 with the standard alphabet and "=" padding.
std::string encode(std::string_view bytes);

}  // namespace qev::base64
