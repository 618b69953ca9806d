#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::base64 {

// RFC 4648 base64 with the standard alphabet and "=" padding.
std::string encode(std::string_view bytes);
// Strict: the standard alphabet, padded to whole groups of four, nothing else
// (no white space). nullopt for anything else.
std::optional<std::string> decode(std::string_view text);

}  // namespace qev::base64
