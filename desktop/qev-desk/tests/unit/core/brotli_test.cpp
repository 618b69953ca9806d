// The same cases hold for both decoders: libbrotli here, the system's
// Compression library in the macOS workflow.
#include "core/brotli.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qev::brotli;

// 57 bytes long, the count the refusal sentences below use.
const std::string kText = "The desk is ready. The desk is ready. The desk is ready.\n";
// kText, Brotli quality 9.
const std::string kStream(
    "\x1b\x38\x00\x00\x04\x6a\x72\x9e\xd0\x01\x65\x14\x60\xbf\xd5\xc2\xa7\x52\x91\x6e\x04\x2a\x0a"
    "\xdb\x1a\xd1\xf2\xb1\xe6\xee\x9f\xb0\x00",
    33);
// The stream of no bytes at all.
const std::string kEmptyStream("\x06", 1);

// XORs one byte with 0x5a and returns a corrupted copy, leaving the original stream intact.
std::string flipped(std::string stream, std::size_t at) {
  stream[at] = static_cast<char>(stream[at] ^ 0x5a);
  return stream;
}

// decode is given the size the stream announces; a one-byte empty stream with zero announced gives
// the empty string.
TEST(Brotli, DecodesAStreamToItsAnnouncedSize) {
  EXPECT_EQ(decode(kStream, kText.size()).value(), kText);
  EXPECT_EQ(decode(kEmptyStream, 0).value(), "");
}

struct RefusalCase {
  const char* name;
  std::string stream;
  std::size_t announced;
  // The exact refusal the case must produce, not just any failure.
  Refusal refusal;
};

// Lets gtest print a failing case by its name rather than by the raw stream bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class BrotliRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BrotliRefusal, IsReportedNotDecoded) {
  auto result = decode(GetParam().stream, GetParam().announced);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), GetParam().refusal);
}

// Empty, foreign, flipped, truncated and trailing-byte input are all damaged; announcing one byte
// less, or zero, gives larger_than_announced, and one byte more gives smaller_than_announced. The
// name lambda uses each case's name as its test name.
INSTANTIATE_TEST_SUITE_P(
    Brotli, BrotliRefusal,
    ::testing::Values(
        RefusalCase{"Empty", "", kText.size(), Refusal::damaged},
        RefusalCase{"NotBrotli", "plain text, not a Brotli stream", kText.size(), Refusal::damaged},
        RefusalCase{"CorruptHeader", flipped(kStream, 0), kText.size(), Refusal::damaged},
        RefusalCase{"CorruptBody", flipped(kStream, 20), kText.size(), Refusal::damaged},
        RefusalCase{"CutShort", kStream.substr(0, 20), kText.size(), Refusal::damaged},
        RefusalCase{"LastByteMissing", kStream.substr(0, kStream.size() - 1), kText.size(),
                    Refusal::damaged},
        RefusalCase{"BytesAfterTheEnd", kStream + "extra", kText.size(), Refusal::damaged},
        RefusalCase{"LargerThanAnnounced", kStream, kText.size() - 1,
                    Refusal::larger_than_announced},
        RefusalCase{"FarLargerThanAnnounced", kStream, 0, Refusal::larger_than_announced},
        RefusalCase{"SmallerThanAnnounced", kStream, kText.size() + 1,
                    Refusal::smaller_than_announced}),
    [](const auto& info) { return std::string(info.param.name); });

// The announced count appears in the two size sentences; the damaged and no_decoder sentences
// ignore it.
TEST(Brotli, RefusalsReadAsSentences) {
  EXPECT_EQ(describe(Refusal::damaged, 57), "The Brotli stream is corrupt or cut short.");
  EXPECT_EQ(describe(Refusal::larger_than_announced, 57),
            "The Brotli stream decodes to more than its announced 57 bytes.");
  EXPECT_EQ(describe(Refusal::smaller_than_announced, 57),
            "The Brotli stream ends before its announced 57 bytes.");
  EXPECT_EQ(describe(Refusal::no_decoder, 57), "The system cannot decode Brotli.");
}

}  // namespace
