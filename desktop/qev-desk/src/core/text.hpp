#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qev::text {

// Unicode white space (the White_Space property) trimmed at both ends of UTF-8 text.
std::string_view trim(std::string_view s);

// The pieces of UTF-8 text between runs of Unicode white space, none empty.
std::vector<std::string_view> split_white_space(std::string_view s);

// "+"? then one or more ASCII digits, no overflow.
std::optional<std::uint16_t> parse_u16(std::string_view s);
std::optional<std::uint32_t> parse_u32(std::string_view s);
std::optional<std::uint64_t> parse_u64(std::string_view s);

bool is_valid_utf8(std::string_view bytes);

// Invalid sequences become U+FFFD, one per maximal invalid subpart.
std::string lossy_utf8(std::string_view bytes);

// The first n Unicode characters of valid UTF-8 text.
std::string_view first_chars(std::string_view utf8, std::size_t n);

// The first `units` UTF-16 code units of valid UTF-8 text, as a script counts
// a string's length (a character beyond U+FFFF counts two); nullopt when the
// text is shorter or the count ends inside such a character.
std::optional<std::string_view> utf16_head(std::string_view utf8, std::size_t units);

// The longest prefix of at most max_bytes that ends on a character boundary:
// a character the cut would split is left out whole.
std::string_view utf8_head(std::string_view utf8, std::size_t max_bytes);

// The longest suffix of at most max_bytes that starts on a character boundary.
std::string_view utf8_tail(std::string_view utf8, std::size_t max_bytes);

std::string_view trim_trailing_slashes(std::string_view s);

}  // namespace qev::text
