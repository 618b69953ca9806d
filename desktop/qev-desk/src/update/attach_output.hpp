#pragma once

#include <string>
#include <string_view>

namespace qev::update {

// What an "hdiutil attach" listing says about the attached image. Either may be
// empty.
struct AttachInfo {
  std::string device;       // e.g. /dev/disk4s1
  std::string mount_point;  // always "/Volumes/…" when not empty
};

// Goes through the listing line by line; a later line replaces what an earlier
// one set. `utf8_text` must already be valid UTF-8.
AttachInfo read_attach_output(std::string_view utf8_text);

}  // namespace qev::update
