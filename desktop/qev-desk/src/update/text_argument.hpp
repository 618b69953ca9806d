#pragma once

#include <string>

#include "core/text.hpp"

namespace qev::update {

// A path handed to a tool as text: unchanged when it is valid UTF-8 and cannot
// be taken for an option, else empty (which the tool refuses). The Mac's
// hdiutil, defaults, ditto, codesign and open are not all known to end their
// options at "--", so a leading "-" is refused for each of them.
inline std::string text_argument(const std::string& path) {
  return text::is_valid_utf8(path) && !path.starts_with('-') ? path : std::string();
}

}  // namespace qev::update
