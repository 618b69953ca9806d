/*
 * UTF-8 helpers over string_view. valid_sequence checks one sequence against the well-formed byte
 * ranges, rejecting overlong forms, surrogates and anything past U+10FFFF, and decode turns an
 * accepted sequence into a code point. trim, split_white_space, is_valid_utf8 and lossy_utf8 step
 * through text with these two. The prefix and suffix cutters only skip continuation bytes, so they
 * assume valid input, and parse_unsigned backs the three number parsers.
 */
#include "core/text.hpp"

#include <limits>

namespace qev::text {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is invalid; on
// invalid input `consumed` is the length of the maximal invalid subpart.
std::size_t valid_sequence(std::string_view s, std::size_t i, std::size_t& consumed) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b0 = byte(i);
  consumed = 1;
  if (b0 < 0x80) return 1;
  std::size_t len;
  // These limits apply only to the second byte; later bytes always take 0x80 to 0xBF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    // E0 needs a second byte of at least A0, which rules out overlong forms, and ED is capped at
    // 9F, which rules out surrogates.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    // F0 needs at least 90, ruling out overlong forms, and F4 is capped at 8F, which keeps code
    // points at or below U+10FFFF.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // C0, C1, F5 to FF and a stray continuation byte are invalid on their own, with consumed left
    // at 1.
    return 0;
  }
  for (std::size_t k = 1; k < len; ++k) {
    // A truncated or broken sequence returns 0, with consumed counting the bytes that were still
    // valid. For E2 82 followed by 'A', consumed is 2, so lossy_utf8 writes one U+FFFD for both
    // bytes and then keeps 'A'.
    if (i + k >= s.size()) return 0;
    unsigned char b = byte(i + k);
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (b < min || b > max) return 0;
    consumed = k + 1;
  }
  return len;
}

// Takes len from valid_sequence and does no checking of its own. For E2 82 AC: (2<<12)|(2<<6)|0x2C
// = 0x20AC.
char32_t decode(std::string_view s, std::size_t i, std::size_t len) {
  auto b = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[i + k]));
  };
  switch (len) {
    case 1:
      return b(0);
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

template <class T>
std::optional<T> parse_unsigned(std::string_view s) {
  // Only one leading "+" is allowed, and a lone "+" is empty after removal and is rejected.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  T value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    T digit = static_cast<T>(c - '0');
    // Rejects the digit before value*10+digit could pass the maximum. For uint16, value 6553 with
    // digit 6 gives (65535-6)/10 = 6552 < 6553, which is refused; digit 5 gives 6553, which is
    // accepted as 65535.
    if (value > (std::numeric_limits<T>::max() - digit) / 10) return std::nullopt;
    value = static_cast<T>(value * 10 + digit);
  }
  return value;
}

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t consumed;
    std::size_t len = valid_sequence(s, begin, consumed);
    // The front trim stops at the first invalid byte as well as at the first character that is not
    // white space.
    if (len == 0 || !is_white_space(decode(s, begin, len))) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && is_continuation(s[start])) --start;
    std::size_t consumed;
    std::size_t len = valid_sequence(s, start, consumed);
    // A length that does not reach end means the tail is invalid, and trimming stops there.
    if (len != end - start || !is_white_space(decode(s, start, len))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0, i = 0;
  auto close_piece = [&](std::size_t end) {
    // Empty pieces are skipped, so leading, trailing or repeated white space yields none.
    if (end > start) pieces.push_back(s.substr(start, end - start));
  };
  while (i < s.size()) {
    std::size_t consumed;
    std::size_t len = valid_sequence(s, i, consumed);
    if (len != 0 && is_white_space(decode(s, i, len))) {
      close_piece(i);
      start = i + len;
      i += len;
    } else {
      // Invalid bytes advance by consumed and stay inside the current piece.
      i += len != 0 ? len : consumed;
    }
  }
  close_piece(s.size());
  return pieces;
}

std::optional<std::uint16_t> parse_u16(std::string_view s) {
  return parse_unsigned<std::uint16_t>(s);
}
std::optional<std::uint32_t> parse_u32(std::string_view s) {
  return parse_unsigned<std::uint32_t>(s);
}
std::optional<std::uint64_t> parse_u64(std::string_view s) {
  return parse_unsigned<std::uint64_t>(s);
}

// Empty input counts as valid.
bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t consumed;
    std::size_t len = valid_sequence(bytes, i, consumed);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t consumed;
    std::size_t len = valid_sequence(bytes, i, consumed);
    if (len == 0) {
      // The UTF-8 form of U+FFFD, written once for each maximal invalid subpart.
      out += "\xEF\xBF\xBD";
      i += consumed;
    } else {
      out.append(bytes.substr(i, len));
      i += len;
    }
  }
  return out;
}

std::string_view first_chars(std::string_view utf8, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < utf8.size() && count < n; ++count) {
    // Each count takes one lead byte and then the continuation bytes after it; an n larger than
    // the character count returns the whole text.
    ++i;
    while (i < utf8.size() && is_continuation(utf8[i])) ++i;
  }
  return utf8.substr(0, i);
}

std::optional<std::string_view> utf16_head(std::string_view utf8, std::size_t units) {
  std::size_t i = 0, counted = 0;
  while (counted < units && i < utf8.size()) {
    // A lead byte of F0 or above starts a four-byte character, which counts two units. For "a"
    // plus one such character, asking for 2 units ends at 3 and gives nullopt, while asking for 3
    // gives all 5 bytes.
    counted += static_cast<unsigned char>(utf8[i]) >= 0xF0 ? 2 : 1;
    ++i;
    while (i < utf8.size() && is_continuation(utf8[i])) ++i;
  }
  if (counted != units) return std::nullopt;
  return utf8.substr(0, i);
}

std::string_view utf8_head(std::string_view utf8, std::size_t max_bytes) {
  if (utf8.size() <= max_bytes) return utf8;
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(utf8[end])) --end;
  return utf8.substr(0, end);
}

std::string_view utf8_tail(std::string_view utf8, std::size_t max_bytes) {
  if (utf8.size() <= max_bytes) return utf8;
  std::size_t start = utf8.size() - max_bytes;
  while (start < utf8.size() && is_continuation(utf8[start])) ++start;
  return utf8.substr(start);
}

std::string_view trim_trailing_slashes(std::string_view s) {
  while (!s.empty() && s.back() == '/') s.remove_suffix(1);
  return s;
}

}  // namespace qev::text
