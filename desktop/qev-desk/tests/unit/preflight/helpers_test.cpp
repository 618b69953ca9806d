/*
 * Tests three preflight helpers: the size text, the major version read from version text, and the
 * free bytes read from df output.
 */
#include <gtest/gtest.h>

#include "preflight/measure.hpp"
#include "preflight/size_text.hpp"

namespace {

using namespace qev::preflight;

// Below 1073741824 bytes the text is whole mebibytes rounded half to even. 524288 is 0.5 and gives
// 0, 1572864 is 1.5 and gives 2, and 1073741823 still reads 1024 MB. From 1073741824 on the text
// is gibibytes with one decimal.
TEST(SizeText, MegabytesBelowOneGibibyteGigabytesFromIt) {
  struct Row {
    std::uint64_t bytes;
    const char* text;
  };
  for (Row row : {Row{0, "0 MB"}, Row{524288, "0 MB"}, Row{1572864, "2 MB"},
                  Row{851443712, "812 MB"}, Row{1073741823, "1024 MB"}, Row{1073741824, "1.0 GB"},
                  Row{1181116006, "1.1 GB"}, Row{17179869184, "16.0 GB"}})
    EXPECT_EQ(size_text(row.bytes), row.text) << row.bytes;
}

// Only digits count, with an optional leading plus, up to the 32-bit maximum. A minus, a space, a
// letter or an empty lead is refused.
TEST(MajorVersion, NumberBeforeTheFirstPoint) {
  struct Row {
    const char* version;
    std::optional<std::uint32_t> major;
  };
  for (Row row : {Row{"15.1", 15}, Row{"14", 14}, Row{"+14.2", 14}, Row{"26.0.1", 26},
                  Row{"4294967295.1", 4294967295u}, Row{"4294967296.1", std::nullopt},
                  Row{"14a.1", std::nullopt}, Row{".1", std::nullopt}, Row{"", std::nullopt},
                  Row{"-14", std::nullopt}, Row{" 14", std::nullopt}})
    EXPECT_EQ(major_version(row.version), row.major) << row.version;
}

// The fourth field is in KiB, so 3 becomes 3072. Fields split on Unicode spaces too, and later
// lines are ignored. A unit suffix, a minus sign or a blank second line is refused.
TEST(DfOutput, FourthFieldOfTheSecondLineInBytes) {
  struct Row {
    const char* output;
    std::optional<std::uint64_t> bytes;
  };
  for (Row row : {Row{"h\n/dev 1 2 3 4 5\n", 3072}, Row{"h\n  /dev   1  2\t+3\n", 3072},
                  Row{"h\n/dev 1 2 3\nthird 1 2 9\n", 3072}, Row{"h\n/dev 1 2 3", 3072},
                  Row{"h\n\u00a0/dev\u00a01\u20032\u30003\n", 3072},
                  Row{"h\n/dev 1 2\n", std::nullopt}, Row{"h\n\n/dev 1 2 3\n", std::nullopt},
                  Row{"h /dev 1 2 3", std::nullopt}, Row{"h\n/dev 1 2 3k\n", std::nullopt},
                  Row{"h\n/dev 1 2 -3\n", std::nullopt}, Row{"", std::nullopt}})
    EXPECT_EQ(df_free_bytes(row.output), row.bytes) << row.output;
}

}  // namespace
