/*
 * Reads an hdiutil attach listing line by line, with any trailing carriage return dropped. A line
 * containing "/dev/disk" sets the device to its first word, and a line containing "/Volumes/" sets
 * the mount point, so later lines overwrite what earlier ones set.
 */
#include "update/attach_output.hpp"

#include "core/text.hpp"

namespace qev::update {
namespace {

constexpr std::string_view kVolumes = "/Volumes/";

// Byte length of the UTF-8 character that starts at `at`: its lead byte plus the continuation
// bytes (10xxxxxx) after it, so a multi-byte character is never split.
std::size_t char_length(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return end - at;
}

bool is_white_space_char(std::string_view character) {
  return text::trim(character).empty();
}

// The line's first run of characters that are not white space.
std::string_view first_word(std::string_view line) {
  std::string_view rest = text::trim(line);
  std::size_t end = 0;
  while (end < rest.size()) {
    std::size_t length = char_length(rest, end);
    if (is_white_space_char(rest.substr(end, length))) break;
    end += length;
  }
  return rest.substr(0, end);
}

std::string mount_point_in(std::string_view line, std::size_t volumes_at) {
  // Keeps the text after the first "/Volumes/" up to any further "/Volumes/", trimmed. For
  // example, "/dev/disk4s1  Apple_HFS  /Volumes/KELVO Desk " gives "/Volumes/KELVO Desk".
  std::string_view after = line.substr(volumes_at + kVolumes.size());
  std::string_view name = text::trim(after.substr(0, after.find(kVolumes)));
  return std::string(kVolumes) + std::string(name);
}

}  // namespace

AttachInfo read_attach_output(std::string_view utf8_text) {
  AttachInfo info;
  while (!utf8_text.empty()) {
    std::size_t newline = utf8_text.find('\n');
    std::string_view line = utf8_text.substr(0, newline);
    // A last line without a newline is still read, and then the whole rest is consumed.
    utf8_text.remove_prefix(newline == std::string_view::npos ? utf8_text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (line.find("/dev/disk") != std::string_view::npos) info.device = first_word(line);
    if (auto at = line.find(kVolumes); at != std::string_view::npos)
      info.mount_point = mount_point_in(line, at);
  }
  return info;
}

}  // namespace qev::update
