/*
 * Checks to_json byte for byte: compact output, fields in declaration order, escapes and UTF-8
 * handling.
 */
#include <gtest/gtest.h>

#include "preflight/report.hpp"

namespace {

using namespace qev::preflight;

TEST(ReportJson, CompactInDeclarationOrderWithEscapesAndRawNonAscii) {
  // The tab, newline, quotes, backslash and byte 0x01 need escaping, while the × stays raw.
  Report report{
      false, "m \"q\"", "1\\2", "a\tb", {{"chrome", true, false, "T\n", "1920×1080 \x01"}}};
  EXPECT_EQ(to_json(report),
            "{\"ok\":false,\"machine\":\"m \\\"q\\\"\",\"os\":\"1\\\\2\",\"arch\":\"a\\tb\","
            "\"checks\":[{\"id\":\"chrome\",\"ok\":true,\"fatal\":false,\"title\":\"T\\n\","
            "\"detail\":\"1920×1080 \\u0001\"}]}");
}

TEST(ReportJson, InvalidUtf8IsReplacedNotThrown) {
  Report report{true, "macos / aarch64", "15\xff", "aarch64", {}};
  // The invalid byte becomes U+FFFD in UTF-8, and the call returns normally.
  EXPECT_EQ(to_json(report),
            "{\"ok\":true,\"machine\":\"macos / aarch64\",\"os\":\"15\xEF\xBF\xBD\","
            "\"arch\":\"aarch64\",\"checks\":[]}");
}

}  // namespace
