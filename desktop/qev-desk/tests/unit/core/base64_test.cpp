/*
 * Round-trips standard test vectors through encode and decode, and checks that decode refuses
 * anything that is not a sequence of whole four-character groups with padding only at the end.
 */
#include "core/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// RFC 4648, section 10, then both characters beyond the letters and digits.
TEST(Base64, EncodesAndDecodesTheRfc4648Vectors) {
  const std::vector<std::pair<std::string, std::string>> vectors = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xfb\xff", 2), "+/8="},
      {std::string("\x00\x00\x00", 3), "AAAA"},
  };
  for (const auto& [bytes, encoded] : vectors) {
    EXPECT_EQ(qev::base64::encode(bytes), encoded);
    EXPECT_EQ(qev::base64::decode(encoded), bytes) << encoded;
  }
}

TEST(Base64, DecodingRefusesAnythingButWholePaddedGroups) {
  // Each entry breaks one rule: missing or partial padding, a misplaced "=", a newline, a space,
  // padding in the middle, or a character outside the alphabet.
  for (const char* text : {"Zg", "Zg=", "Z===", "Zm=v", "Zm9v\n", "Zm 9", "Zg==Zg==", "Zm9*"})
    EXPECT_EQ(qev::base64::decode(text), std::nullopt) << text;
}

}  // namespace
