#pragma once

#include <string>

#include "core/build_settings.hpp"

namespace qev {

// Absolute paths of the outside tools run by path. Production code takes the
// build's table; tests hand in their own.
struct Tools {
  std::string curl = build::kCurl;
  std::string hdiutil = build::kHdiutil;
  std::string defaults = build::kDefaults;
  std::string ditto = build::kDitto;
  std::string open = build::kOpen;
  std::string codesign = build::kCodesign;
};

}  // namespace qev
