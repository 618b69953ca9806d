#include "core/json_text.hpp"

#include <gtest/gtest.h>

namespace {

using qev::json_string;
using qev::json_text;
using qev::NonAscii;

TEST(JsonText, BrokenUtf8IsReplacedNotThrown) {
  struct Case {
    std::string text;
    std::string literal;
  };
  // A cut-off sequence gives one replacement, each of two stray bytes gives its own, and valid
  // multibyte text passes through unchanged.
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"cut \xc3", "\"cut \xef\xbf\xbd\""},
      {"\xff\xfe", "\"\xef\xbf\xbd\xef\xbf\xbd\""},
      {std::string("nul\0in", 6), "\"nul\\u0000in\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_string(c.text), c.literal) << c.text;
    EXPECT_EQ(json_text(nlohmann::ordered_json{{"k", c.text}}), "{\"k\":" + c.literal + "}");
  }
}

TEST(JsonText, EscapedLeavesOnlyAscii) {
  nlohmann::json value = {"caf\xc3\xa9 \xe2\x80\xa8", "bad \xff"};
  EXPECT_EQ(json_text(value, NonAscii::escaped), "[\"caf\\u00e9 \\u2028\",\"bad \\ufffd\"]");
}

}  // namespace
