#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qev::update {

// The update feed document.
struct FeedFile {
  std::string version;  // "version", or its alias "feedVersion"; empty when absent
  std::string dmg;      // required
  std::string name;     // empty when absent
};

// Reads one feed document from UTF-8 text. Strict: one JSON object, each of the
// four known keys at most once ("version" and "feedVersion" count as one) and
// holding a string, "dmg" present, only JSON white space around it. Other keys
// are ignored whatever they hold. Values are kept exactly as written.
std::optional<FeedFile> read_feed(std::string_view utf8_text);

}  // namespace qev::update
