/*
 * Table tests that pin how version strings are split into numeric parts and how two versions
 * compare.
 */
#include "update/version.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qev::update::version_newer;
using qev::update::version_parts;

struct PartsCase {
  std::string text;
  std::vector<std::uint32_t> parts;
};

// Parsing starts at the first digit and runs over digits and dots. It skips empty pieces (1..2),
// drops a piece above 4294967295, and stops at the first other character, as in 0.1.7-beta.2.
TEST(VersionParts, ReadsTheFirstNumericPiece) {
  const std::vector<PartsCase> cases = {
      {"0.1.7", {0, 1, 7}},
      {"Build 0.2", {0, 2}},
      {"KELVO Desk 0.1.8 (12)", {0, 1, 8}},
      {"1..2", {1, 2}},
      {".5", {5}},
      {"no digits", {}},
      {"", {}},
      {"v. 3", {3}},
      {"4294967295.4294967296.1", {4294967295u, 1}},
      {"0.1.7-beta.2", {0, 1, 7}},
      {"007.08", {7, 8}},
      {"1.2.", {1, 2}},
      {"...", {}},
      {"é1.2", {1, 2}},
  };
  for (const auto& c : cases) EXPECT_EQ(version_parts(c.text), c.parts) << c.text;
}

struct NewerCase {
  std::string candidate;
  std::string current;
  bool newer;
};

// Parts compare as numbers, so 0.1.10 beats 0.1.9. A trailing zero part is not newer, but an extra
// nonzero part is, and the empty candidates here are never newer.
TEST(VersionNewer, ComparesPartsAsNumbers) {
  const std::vector<NewerCase> cases = {
      {"0.1.8", "0.1.7", true},         {"0.1.7", "0.1.7", false},
      {"0.1.7.0", "0.1.7", false},      {"", "0.1.7", false},
      {"0.1.6", "0.1.7", false},        {"1", "0.1.7", true},
      {"0.1.7-beta.2", "0.1.7", false}, {"0.1.10", "0.1.9", true},
      {"0.1.7.1", "0.1.7", true},       {"", "", false},
      {"0.2", "0.1.99", true},          {"0.1.7", "0.1.7.1", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(version_newer(c.candidate, c.current), c.newer)
        << c.candidate << " over " << c.current;
}

}  // namespace
