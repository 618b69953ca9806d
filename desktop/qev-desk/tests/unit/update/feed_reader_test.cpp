/*
 * Tests for read_feed. It accepts exactly one JSON object, with JSON white space allowed around
 * it, and returns a FeedFile holding the raw version, dmg and name strings; for anything else it
 * returns nullopt. Each ReadCase pairs a document with the FeedFile it should yield, built by the
 * feed helper. The loop compares presence first and then each field. A second test feeds in very
 * deep and unbalanced nesting, to show that depth alone neither crashes the reader nor decides
 * whether a document is accepted.
 */
#include "update/feed_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qev::update::FeedFile;
using qev::update::read_feed;

// One table row. The name labels assertion failures, and expected is nullopt when the reader must
// refuse the document.
struct ReadCase {
  std::string name;
  std::string document;
  std::optional<FeedFile> expected;
};

// Builds an expected result. Name defaults to empty, which matches what the reader yields for an
// absent key: the rows with only dmg expect empty version and name.
std::optional<FeedFile> feed(std::string version, std::string dmg, std::string name = "") {
  return FeedFile{std::move(version), std::move(dmg), std::move(name)};
}

// The rows pin these rules. Version and feedVersion are aliases that may not both appear. Each
// known key may appear at most once, while unknown keys may repeat. dmg is required, and known
// keys must hold strings. Only ASCII white space may surround the object. Strings are decoded but
// never trimmed.
TEST(FeedReader, ReadsStrictlyAndKeepsValuesVerbatim) {
  const std::vector<ReadCase> cases = {
      {"typical",
       R"({"version":"0.1.8","dmg":"https://h/KELVO-Desk_0.1.8_aarch64.dmg","name":"KELVO Desk"})",
       feed("0.1.8", "https://h/KELVO-Desk_0.1.8_aarch64.dmg", "KELVO Desk")},
      {"feedVersion alias with an extra array key",
       R"({"feedVersion":"0.2.0","dmg":"d","notes":[1,{"a":null}]})", feed("0.2.0", "d")},
      {"both aliases, even when equal", R"({"version":"0.2.0","feedVersion":"0.2.0","dmg":"d"})",
       std::nullopt},
      {"version twice", R"({"version":"1","version":"2","dmg":"d"})", std::nullopt},
      {"feedVersion twice", R"({"feedVersion":"1","feedVersion":"2","dmg":"d"})", std::nullopt},
      {"dmg twice", R"({"dmg":"a","dmg":"b"})", std::nullopt},
      {"name twice", R"({"dmg":"a","name":"x","name":"x"})", std::nullopt},
      {"other keys repeat freely", R"({"x":1,"x":"two","dmg":"d","x":[]})", feed("", "d")},
      {"trailing line feed", "{\"dmg\":\"d\"}\n", feed("", "d")},
      {"white space around", " \t\r\n{\"dmg\":\"d\"} \r\n\t", feed("", "d")},
      {"second object after it", "{\"dmg\":\"d\"}\n{\"dmg\":\"e\"}", std::nullopt},
      {"trailing comma", R"({"dmg":"d"},)", std::nullopt},
      {"trailing text", R"({"dmg":"d"} x)", std::nullopt},
      {"byte order mark", "\xEF\xBB\xBF{\"dmg\":\"d\"}", std::nullopt},
      {"no-break space after", "{\"dmg\":\"d\"}\u00a0", std::nullopt},
      {"empty object", "{}", std::nullopt},
      {"empty text", "", std::nullopt},
      {"array", R"([{"dmg":"d"}])", std::nullopt},
      {"string", R"("dmg")", std::nullopt},
      {"null", "null", std::nullopt},
      {"version a number", R"({"version":1.2,"dmg":"d"})", std::nullopt},
      {"version null", R"({"version":null,"dmg":"d"})", std::nullopt},
      {"dmg an object", R"({"dmg":{"url":"d"}})", std::nullopt},
      {"dmg an array", R"({"dmg":["d"]})", std::nullopt},
      {"name a bool", R"({"dmg":"d","name":true})", std::nullopt},
      {"feedVersion a number", R"({"feedVersion":2,"dmg":"d"})", std::nullopt},
      {"keys are case-sensitive", R"({"Version":"9","DMG":"x","dmg":"d"})", feed("", "d")},
      {"known keys inside other values are ignored", R"({"x":{"dmg":1,"version":[]},"dmg":"d"})",
       feed("", "d")},
      {"values are not trimmed", R"({"version":"  0.1.8 ","dmg":" d ","name":"\tN"})",
       feed("  0.1.8 ", " d ", "\tN")},
      {"escapes are decoded", R"({"dmg":"a\u00e9\n\"b"})", feed("", "a\u00e9\n\"b")},
      {"a NUL escape stays in the value", R"({"version":"1\u0000","dmg":"d"})",
       feed(std::string("1\0", 2), "d")},
      {"lone surrogate", R"({"dmg":"\ud800"})", std::nullopt},
      {"raw control character in a string", "{\"dmg\":\"a\tb\"}", std::nullopt},
      {"unterminated", R"({"dmg":"d")", std::nullopt},
      {"comment", "{\"dmg\":\"d\"} // c", std::nullopt},
      {"huge number elsewhere", R"({"n":1e999999,"dmg":"d"})", std::nullopt},
  };
  // ASSERT_EQ returns from the test on the first presence mismatch, so the dereferences below run
  // only when both sides hold a value.
  for (const auto& c : cases) {
    auto read = read_feed(c.document);
    ASSERT_EQ(read.has_value(), c.expected.has_value()) << c.name;
    // Presence already matched, so an empty read means expected is empty too and there is nothing
    // left to compare.
    if (!read) continue;
    EXPECT_EQ(read->version, c.expected->version) << c.name;
    EXPECT_EQ(read->dmg, c.expected->dmg) << c.name;
    EXPECT_EQ(read->name, c.expected->name) << c.name;
  }
}

TEST(FeedReader, HostileNestingNeitherCrashesNorCounts) {
  // Two million levels of balanced brackets inside an unknown key must still be accepted, so
  // nesting depth is no reason to refuse a document.
  const std::size_t depth = 2'000'000;
  std::string nested =
      "{\"x\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"dmg\":\"d\"}";
  auto read = read_feed(nested);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->dmg, "d");

  // The opening brackets are never closed, and the final brace cannot close an array, so the
  // document must be refused.
  std::string unbalanced = "{\"dmg\":\"d\",\"x\":" + std::string(depth, '[') + "}";
  EXPECT_FALSE(read_feed(unbalanced).has_value());
  std::string objects;
  // Builds 200,000 objects that open a key but never close, so the single closing brace leaves the
  // document unterminated.
  for (std::size_t i = 0; i < 200'000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(read_feed("{\"dmg\":\"d\",\"x\":" + objects + "}").has_value());
}

}  // namespace
