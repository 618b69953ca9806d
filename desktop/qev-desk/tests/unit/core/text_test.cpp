/*
 * Checks the text helpers against tables of inputs and expected outputs. It covers strict unsigned
 * parsing at each width's bound, trimming of Unicode white space, replacement of invalid UTF-8,
 * and cutting by characters or by byte budgets without splitting a character.
 */
#include "core/text.hpp"

#include <gtest/gtest.h>

namespace {

using namespace qev::text;

TEST(Text, ParsesUnsignedWithOptionalPlus) {
  // An empty out means the input must be rejected: one leading plus is allowed, but no space,
  // minus sign, second plus or value past 65535.
  struct Case {
    const char* in;
    std::optional<std::uint16_t> out;
  } cases[] = {{"7481", 7481}, {"+7481", 7481}, {"0", 0},    {"65535", 65535},
               {"65536", {}},  {"70000", {}},   {"-1", {}},  {"74 80", {}},
               {"", {}},       {"+", {}},       {"++1", {}}, {" 1", {}}};
  for (const auto& c : cases) EXPECT_EQ(parse_u16(c.in), c.out) << c.in;
  // The wider parsers keep the same rule at their own limits: the largest 64-bit value parses, one
  // more does not, and 4294967296 is one past the 32-bit range.
  EXPECT_EQ(parse_u64("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(parse_u64("18446744073709551616"), std::nullopt);
  EXPECT_EQ(parse_u32("4294967296"), std::nullopt);
}

TEST(Text, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim(" \t\n15.1\r\n"), "15.1");
  EXPECT_EQ(trim("\xC2\xA0x\xE3\x80\x80"), "x");  // NBSP, ideographic space
  EXPECT_EQ(trim("   "), "");
  // An invalid byte at either end is not white space, so nothing is trimmed.
  EXPECT_EQ(trim("\xFF a \xFF"), "\xFF a \xFF");
}

TEST(Text, LossyUtf8ReplacesEachInvalidSubpart) {
  EXPECT_EQ(lossy_utf8("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(lossy_utf8("\xE2\x80"), "\xEF\xBF\xBD");  // truncated "…"
  EXPECT_EQ(lossy_utf8("\xE2\x80\xA6"), "\xE2\x80\xA6");
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
  EXPECT_TRUE(is_valid_utf8("\xC3\x97"));
}

TEST(Text, CutsOnCharacterBoundaries) {
  EXPECT_EQ(first_chars("a\xC3\x97"
                        "bc",
                        2),
            "a\xC3\x97");
  EXPECT_EQ(utf8_tail("a\xE2\x80\xA6z", 3), "z");
  EXPECT_EQ(utf8_tail("a\xE2\x80\xA6z", 4), "\xE2\x80\xA6z");
  struct Head {
    std::string_view text;
    std::size_t max_bytes;
    std::string_view head;
  };
  // A budget that ends inside a multibyte character keeps only what comes before it, and a budget
  // of zero gives an empty head.
  for (Head row :
       {Head{"a\xE2\x80\xA6z", 0, ""}, Head{"a\xE2\x80\xA6z", 1, "a"},
        Head{"a\xE2\x80\xA6z", 2, "a"}, Head{"a\xE2\x80\xA6z", 3, "a"},
        Head{"a\xE2\x80\xA6z", 4, "a\xE2\x80\xA6"}, Head{"a\xE2\x80\xA6z", 9, "a\xE2\x80\xA6z"},
        Head{"\xF0\x9F\x98\x80", 3, ""}, Head{"\xF0\x9F\x98\x80!", 4, "\xF0\x9F\x98\x80"}})
    EXPECT_EQ(utf8_head(row.text, row.max_bytes), row.head) << row.max_bytes;
  EXPECT_EQ(trim_trailing_slashes("http://x///"), "http://x");
  EXPECT_EQ(trim_trailing_slashes("///"), "");
}

}  // namespace
