#pragma once

#include <string>

#include "core/text.hpp"

namespace qev::update {

// A path handed to a tool as text: unchanged when it is valid UTF-8, else empty.
inline std::string text_argument(const std::string& path) {
  return text::is_valid_utf8(path) ? path : std::string();
}

}  // namespace qev::update
