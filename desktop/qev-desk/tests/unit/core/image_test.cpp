// The same cases hold for both decoders: libpng and libjpeg here, ImageIO in
// the macOS workflow.
#include "core/image.hpp"
#include "core/image_structure.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/png_writer.hpp"

namespace {

using namespace qev::image;
using qev::Result;
using qev::test::png_file;
using qev::test::PngChunk;
using qev::test::PngHeader;
using qev::test::unfiltered_rows;
using Bytes = std::vector<std::uint8_t>;

// ImageIO draws through premultiplied alpha, which rounds colours under
// partial transparency (every fixture keeps such alpha at 128 or more).
#ifdef __APPLE__
constexpr int kRoundingTolerance = 2;
#else
// Zero makes every PNG case demand exact bytes; only the JPEG test widens its own tolerance, for
// lossy data.
constexpr int kRoundingTolerance = 0;
#endif

// Reads a fixture whole from the folder QEV_IMAGE_FIXTURES names; a file that cannot be opened
// gives an empty vector rather than an error, so a wrong name surfaces as a refused decode.
Bytes fixture(const std::string& name) {
  std::ifstream in(std::string(QEV_IMAGE_FIXTURES) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Records a failure with the decoder's message, yet still returns a reference to an empty static
// Image, so callers go on comparing sizes and fail there instead of dereferencing an error.
const Image& image_of(const Result<Image>& result) {
  if (!result) ADD_FAILURE() << result.error();
  static const Image kNone;
  return result ? *result : kNone;
}

// A fixed marker stands in for success, so comparing against an expected message fails with
// readable output either way.
std::string error_of(const Result<Image>& result) {
  return result ? "(decoded an image)" : result.error();
}

// Size is checked with ASSERT first, which returns from this helper on a mismatch, so the byte
// loop never reads past either buffer; the message names the byte and its pixel, four bytes to a
// pixel (byte 9 is pixel 2).
void expect_pixels_near(const Image& image, std::uint32_t width, std::uint32_t height,
                        const Bytes& rgba, int tolerance) {
  ASSERT_EQ(image.width, width);
  ASSERT_EQ(image.height, height);
  ASSERT_EQ(image.rgba.size(), rgba.size());
  for (std::size_t i = 0; i < rgba.size(); ++i)
    EXPECT_NEAR(image.rgba[i], rgba[i], tolerance) << "byte " << i << " (pixel " << i / 4 << ")";
}

// ---- PNG ----

struct PngCase {
  const char* name;
  PngHeader header;
  // The image data as rows, each led by a filter-type byte 0, as the interlaced case below writes
  // out by hand.
  Bytes filtered_data;
  std::vector<PngChunk> extra;
  // Expected output: straight RGBA, four bytes per pixel, row by row.
  Bytes rgba;
};

// Lets GoogleTest print a case by its name instead of dumping its byte vectors.
void PrintTo(const PngCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds a non-interlaced case by letting unfiltered_rows add the filter bytes; the interlaced
// case is written out because its rows follow the Adam7 passes, not the image rows.
PngCase png_case(const char* name, PngHeader header, const Bytes& pixels, Bytes rgba,
                 std::vector<PngChunk> extra = {}) {
  return {name, header, unfiltered_rows(header, pixels), std::move(extra), std::move(rgba)};
}

std::vector<PngCase> png_cases() {
  using namespace qev::test;
  // Each case shows one widening to RGBA: rgb and gray gain alpha 255, gray copies its level into
  // all three colours, a tRNS level or palette entry sets alpha (index 1 gives 0, 200, 0 with
  // alpha 128; index 2, past tRNS, stays opaque), and 1-bit 0x80 is the bits 1 0, white then
  // black.
  return {
      png_case("rgba", {2, 1, 8, kRgba}, {10, 20, 30, 255, 200, 100, 50, 128},
               {10, 20, 30, 255, 200, 100, 50, 128}),
      png_case("rgb", {2, 1, 8, kRgb}, {1, 2, 3, 250, 251, 252},
               {1, 2, 3, 255, 250, 251, 252, 255}),
      png_case("gray", {3, 1, 8, kGray}, {0, 77, 255},
               {0, 0, 0, 255, 77, 77, 77, 255, 255, 255, 255, 255}),
      // Two rows of 1-bit gray: 1 0 / 0 1.
      png_case("gray 1-bit", {2, 2, 1, kGray}, {0x80, 0x40},
               {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255}),
      png_case("gray and alpha", {1, 1, 8, kGrayAlpha}, {90, 200}, {90, 90, 90, 200}),
      png_case("gray with a transparent level", {2, 1, 8, kGray}, {7, 8},
               {7, 7, 7, 0, 8, 8, 8, 255}, {{"tRNS", {0, 7}}}),
      png_case("palette with tRNS", {3, 1, 8, kPalette}, {2, 0, 1},
               {40, 50, 60, 255, 200, 0, 0, 0, 0, 200, 0, 128},
               {{"PLTE", {200, 0, 0, 0, 200, 0, 40, 50, 60}}, {"tRNS", {0, 128}}}),
      // 16-bit samples scale to their high byte when it repeats in the low one.
      png_case("rgba 16-bit", {1, 1, 16, kRgba}, {0x12, 0x12, 0x34, 0x34, 0xab, 0xab, 0xff, 0xff},
               {0x12, 0x34, 0xab, 0xff}),
      // Adam7 on 2 × 2: pass 1 holds (0,0), pass 6 holds (1,0), pass 7 the second row.
      {"interlaced rgb",
       {2, 2, 8, kRgb, true},
       {0, 1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 4, 4, 4},
       {},
       {1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3, 255, 4, 4, 4, 255}},
  };
}

class PngDecode : public testing::TestWithParam<PngCase> {};

TEST_P(PngDecode, GivesStraightRgba) {
  const PngCase& c = GetParam();
  Result<Image> result = decode(png_file(c.header, c.filtered_data, c.extra));
  expect_pixels_near(image_of(result), c.header.width, c.header.height, c.rgba, kRoundingTolerance);
}

// Test names allow only letters, digits and underscores, so "gray 1-bit" becomes gray_1_bit.
INSTANTIATE_TEST_SUITE_P(Formats, PngDecode, testing::ValuesIn(png_cases()), [](const auto& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// ---- JPEG ----

TEST(JpegDecode, GivesOpaqueRgbaWithinLossyTolerance) {
  // Lossy compression moves colours, so each channel may be off by up to 12.
  constexpr int kLossy = 12;
  Result<Image> rgb_result = decode(fixture("rgb.jpg"));  // red left half, blue right half
  const Image& rgb = image_of(rgb_result);
  ASSERT_EQ(rgb.width, 16u);
  ASSERT_EQ(rgb.height, 16u);
  for (auto [x, expected] : {std::pair{2u, Bytes{255, 0, 0, 255}}, {13u, Bytes{0, 0, 255, 255}}}) {
    // Samples row 8 at x 2 and 13, well inside each half and away from the boundary at x 8; the
    // first lands at (8 × 16 + 2) × 4 = 520.
    const std::uint8_t* pixel = &rgb.rgba[(8 * 16 + x) * 4];
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(pixel[i], expected[i], kLossy) << "x " << x;
  }
  expect_pixels_near(
      image_of(decode(fixture("gray.jpg"))), 8, 8,
      [] {
        // 8 × 8 gives 64 pixels, each mid gray 128 and opaque.
        Bytes gray;
        for (int i = 0; i < 64; ++i) gray.insert(gray.end(), {128, 128, 128, 255});
        return gray;
      }(),
      kLossy);
  Result<Image> cmyk_result = decode(fixture("cmyk.jpg"));  // red, written as CMYK
  const Image& cmyk = image_of(cmyk_result);
  // The size is asserted before indexing the centre pixel (4, 4), at byte (4 × 8 + 4) × 4 = 144,
  // which must come out red.
  ASSERT_EQ(cmyk.rgba.size(), 8u * 8 * 4);
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(cmyk.rgba[(4 * 8 + 4) * 4 + i], (Bytes{255, 0, 0, 255}[i]), kLossy);
}

// ---- Damage, bombs and unknown formats ----

Bytes with_dimensions(Bytes jpeg, std::uint16_t width, std::uint16_t height) {
  // Scans from byte 2, past the start marker, for the first SOF0 and overwrites its big-endian
  // height and width at offsets 5 to 8 (60000 is 0xEA, 0x60); the bound at + 9 keeps every write
  // inside the buffer, and a file without SOF0 fails and comes back unchanged.
  for (std::size_t at = 2; at + 9 < jpeg.size(); ++at)
    if (jpeg[at] == 0xff && jpeg[at + 1] == 0xc0) {  // SOF0: length, precision, height, width
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8), jpeg[at + 6] = height & 0xff;
      jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8), jpeg[at + 8] = width & 0xff;
      return jpeg;
    }
  ADD_FAILURE() << "no SOF0 marker";
  return jpeg;
}

Bytes cut(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// 0x5a has four bits set, so the byte always changes, damaging data or a checksum at that offset.
Bytes flipped(Bytes bytes, std::size_t at) {
  bytes[at] ^= 0x5a;
  return bytes;
}

// With 8 and 25 it removes the whole IHDR chunk that follows the signature.
Bytes erased(Bytes bytes, std::size_t at, std::size_t count) {
  auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
  bytes.erase(from, from + static_cast<std::ptrdiff_t>(count));
  return bytes;
}

struct RefusalCase {
  const char* name;
  Bytes bytes;
  // Compared as a prefix, so a case such as "The PNG image is damaged" accepts whatever detail
  // follows.
  std::string message_start;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<RefusalCase> refusal_cases() {
  PngHeader rgba{4, 4, 8, qev::test::kRgba};
  Bytes pixels = unfiltered_rows(rgba, Bytes(64, 0x33));
  Bytes png = png_file(rgba, pixels);
  Bytes with_text = png_file(rgba, pixels, {{"tEXt", {'k', 0, 'v'}}});
  // IHDR is 25 bytes (length 4, type 4, data 13, checksum 4), and tEXt's data is 'k', 0, 'v', so
  // its checksum sits at byte 44.
  std::size_t text_crc = 8 + 25 + 8 + 3;  // signature, IHDR, tEXt length, type and data
  // Byte 41 begins IDAT's data; png.size() - 12 cuts exactly the 12-byte IEND (length, type, no
  // data, checksum), and - 14 cuts two more, into the chunk before.
  std::size_t idat_data = 8 + 25 + 8;     // signature, IHDR chunk, IDAT length and type
  Bytes jpeg = fixture("rgb.jpg");
  // 10^10 pixels, far past 16777216 (4096 × 4096), while the data holds only 300 zero bytes, so
  // only a check on the header can refuse it fast.
  PngHeader bomb{100000, 100000, 8, qev::test::kRgba};
  // The hand-built JPEGs begin FF D8: the segment case declares a 0x4000-byte APP0 in a 13-byte
  // file, the scan case puts SOS (FF DA) before any frame, and FF 00 after the signature is no
  // marker; GIF and empty input match neither signature.
  return {
      {"png cut inside the pixel data", cut(png, idat_data + 20), "The PNG image is damaged"},
      {"png cut before its end chunk", cut(png, png.size() - 12),
       "The PNG image is damaged: it ends before its end chunk."},
      {"png pixel data altered", flipped(png, idat_data + 20), "The PNG image is damaged"},
      {"png signature only", cut(png, 8), "The PNG image is damaged"},
      // libpng drops an ancillary chunk whose checksum fails and goes on;
      // ImageIO lets the next ones through: the shared check refuses them all.
      {"png text chunk checksum wrong", flipped(with_text, text_crc),
       "The PNG image is damaged: the checksum of its tEXt chunk does not match."},
      {"png chunk longer than the file", cut(png, png.size() - 14),
       "The PNG image is damaged: it ends inside a chunk."},
      {"png unknown critical chunk", png_file(rgba, pixels, {{"QEVX", {1}}}),
       "The PNG image is damaged: it has an unknown critical chunk QEVX."},
      {"png image data split", png_file(rgba, pixels, {{"IDAT", {}}, {"tEXt", {'a', 0}}}),
       "The PNG image is damaged: other chunks split its image data."},
      {"png header not first", erased(png, 8, 25),
       "The PNG image is damaged: it does not begin with its header chunk."},
      {"png bomb", png_file(bomb, Bytes(300, 0)),
       "Image too large: 100000 × 100000 pixels, at most 16777216."},
      // The scan is the fixture's last 19 bytes, before the end marker.
      {"jpeg cut inside the scan", cut(jpeg, jpeg.size() - 10), "The JPEG image is damaged"},
      {"jpeg without its end marker", cut(jpeg, jpeg.size() - 2),
       "The JPEG image is damaged: it ends before its end marker."},
      {"jpeg segment longer than the file",
       {0xff, 0xd8, 0xff, 0xe0, 0x40, 0x00, 'J', 'F', 'I', 'F', 0, 0xff, 0xd9},
       "The JPEG image is damaged: it ends inside a segment."},
      {"jpeg scan before its frame header",
       {0xff, 0xd8, 0xff, 0xda, 0x00, 0x02, 0x12, 0x34, 0xff, 0xd9},
       "The JPEG image is damaged: a scan comes before the frame header."},
      {"jpeg with no scan",
       {0xff, 0xd8, 0xff, 0xd9},
       "The JPEG image is damaged: it has no image scan."},
      {"jpeg signature then nonsense",
       {0xff, 0xd8, 0xff, 0x00, 1, 2, 3, 4, 5, 6},
       "The JPEG image is damaged"},
      {"jpeg bomb", with_dimensions(jpeg, 60000, 60000),
       "Image too large: 60000 × 60000 pixels, at most 16777216."},
      {"gif",
       {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0},
       "Unsupported image format: only PNG and JPEG images can be read"},
      {"no bytes", {}, "Unsupported image format: only PNG and JPEG images can be read"},
  };
}

class DecodeRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(DecodeRefusal, SaysWhatIsWrongWithoutPrinting) {
  const RefusalCase& c = GetParam();
  // Standard error is captured so that a decoder library writing warnings there on damaged input
  // fails the case.
  testing::internal::CaptureStderr();
  auto started = std::chrono::steady_clock::now();
  // Timed alone, so the one-second bound covers only the decode.
  std::string error = error_of(decode(c.bytes));
  auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // rfind from position 0 can match only at the start, making this a starts-with check: 0 on a
  // match, npos otherwise.
  EXPECT_EQ(error.rfind(c.message_start, 0), 0u) << error;
  // A bomb is refused from its header: nothing near its gigabytes is touched.
  EXPECT_LT(took, std::chrono::seconds(1));
}

// "Bytes" here only prefixes the test names; it is not the vector alias.
INSTANTIATE_TEST_SUITE_P(Bytes, DecodeRefusal, testing::ValuesIn(refusal_cases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// What follows the end chunk or marker is no part of the image; damage there
// refuses nothing.
TEST(DecodeStructure, BytesAfterTheEndAreIgnored) {
  PngHeader rgb{1, 1, 8, qev::test::kRgb};
  Bytes png = png_file(rgb, unfiltered_rows(rgb, {9, 8, 7}));
  png.insert(png.end(), {0xde, 0xad, 0xbe, 0xef});
  expect_pixels_near(image_of(decode(png)), 1, 1, {9, 8, 7, 255}, 0);
  Bytes jpeg = fixture("gray.jpg");
  // FF 00 after the end marker would be stuffed data inside a scan, yet here it must be ignored.
  jpeg.insert(jpeg.end(), {0xff, 0x00, 0x12});
  EXPECT_EQ(image_of(decode(jpeg)).width, 8u);
}

TEST(DecodeStructure, PngCrcIsIso3309) {
  const std::uint8_t iend[] = {'I', 'E', 'N', 'D'};
  // CRC-32 of the type IEND alone, the value every PNG end chunk carries; empty input gives 0, as
  // the initial and final XORs cancel.
  EXPECT_EQ(png_crc(iend), 0xAE426082u);
  EXPECT_EQ(png_crc({}), 0u);
}

TEST(DecodeLimits, APixelLimitOfTheCallerHolds) {
  PngHeader header{2, 2, 8, qev::test::kRgba};
  Bytes png = png_file(header, unfiltered_rows(header, Bytes(16, 9)));
  // A 2 × 2 image has 4 pixels: 3 refuses it and 4 admits it, so the limit is inclusive; the 8 × 8
  // JPEG's 64 pixels likewise fail at 63.
  EXPECT_EQ(error_of(decode(png, {.max_pixels = 3})), "Image too large: 2 × 2 pixels, at most 3.");
  EXPECT_EQ(image_of(decode(png, {.max_pixels = 4})).rgba, Bytes(16, 9));
  EXPECT_EQ(error_of(decode(fixture("gray.jpg"), {.max_pixels = 63})),
            "Image too large: 8 × 8 pixels, at most 63.");
}

// Past the caller's room an image is refused from its header: the damage
// after it, which decoding would find, is never reached.
TEST(DecodeLimits, ARoomOfTheCallerIsCheckedBeforeDecoding) {
  PngHeader header{2, 2, 8, qev::test::kRgba};
  Bytes png = png_file(header, unfiltered_rows(header, Bytes(16, 9)));
  // 2 × 2 RGBA needs 16 bytes, one more than 15, so the caller's message comes back even for the
  // copy cut before IEND that decoding would refuse as damaged.
  Limits room{.max_rgba_bytes = 15, .no_room = "No room."};
  EXPECT_EQ(error_of(decode(cut(png, png.size() - 12), room)), "No room.");
  EXPECT_EQ(error_of(decode(png, room)), "No room.");
  EXPECT_EQ(image_of(decode(png, {.max_rgba_bytes = 16})).rgba, Bytes(16, 9));
  // 8 × 8 × 4 = 256 bytes: 255 refuses with the given message, 256 decodes.
  EXPECT_EQ(error_of(decode(fixture("gray.jpg"), {.max_rgba_bytes = 255, .no_room = "Full."})),
            "Full.");
  EXPECT_EQ(image_of(decode(fixture("gray.jpg"), {.max_rgba_bytes = 256})).width, 8u);
}

// ---- Blank and raw RGBA ----

TEST(Blank, IsTransparentAndRefusesEmptyOrHugeSizes) {
  // 2 × 3 × 4 = 24 bytes, all zero, so every pixel is transparent black.
  expect_pixels_near(image_of(blank(2, 3)), 2, 3, Bytes(24, 0), 0);
  struct {
    std::uint64_t width, height;
    Limits limits;
    std::string error;
  } refused[] = {
      {0, 5, {}, "An image needs at least 1 × 1 pixels, not 0 × 5."},
      {5, 0, {}, "An image needs at least 1 × 1 pixels, not 5 × 0."},
      {4097, 4096, {}, "Image too large: 4097 × 4096 pixels, at most 16777216."},
      // The product would wrap around in 64 bits.
      {1ull << 40,
       1ull << 40,
       {},
       "Image too large: 1099511627776 × 1099511627776 pixels, at most 16777216."},
      {3, 3, {.max_pixels = 8}, "Image too large: 3 × 3 pixels, at most 8."},
  };
  // Each row checks one refusal: a zero side, the default limit (4097 × 4096 is one row of 4096
  // over), a product that overflows 64 bits (2^40 squared is 2^80), and a caller's limit.
  for (const auto& c : refused) EXPECT_EQ(error_of(blank(c.width, c.height, c.limits)), c.error);
}

TEST(FromRgba, TakesExactlyFourBytesPerPixel) {
  Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  expect_pixels_near(image_of(from_rgba(pixels, 2, 1)), 2, 1, pixels, 0);
  // Seven bytes is one short, and twelve holds three pixels for one; the count must match exactly.
  EXPECT_EQ(error_of(from_rgba(Bytes(7), 2, 1)),
            "The RGBA data has 7 bytes, but a 2 × 1 image needs 8 (4 per pixel).");
  EXPECT_EQ(error_of(from_rgba(Bytes(12), 1, 1)),
            "The RGBA data has 12 bytes, but a 1 × 1 image needs 4 (4 per pixel).");
  // Empty data matches a 0 × 0 image in bytes, so it is the size rule that refuses it.
  EXPECT_EQ(error_of(from_rgba({}, 0, 0)), "An image needs at least 1 × 1 pixels, not 0 × 0.");
  EXPECT_EQ(error_of(from_rgba(Bytes(16), 2, 2, {.max_pixels = 3})),
            "Image too large: 2 × 2 pixels, at most 3.");
}

// ---- Files ----

class ImageFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "qev-image-XXXXXX").string();
    // mkdtemp replaces the six X's in place with a unique name and creates the folder, so each
    // test gets its own; ASSERT stops SetUp if it fails.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Binary mode keeps newline translation from altering image bytes; the full path is returned.
  std::string write(const std::string& name, const Bytes& bytes) {
    std::string path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::filesystem::path folder_;
};

TEST_F(ImageFiles, ReadsARegularFileAlsoThroughALink) {
  PngHeader header{1, 1, 8, qev::test::kRgb};
  std::string path = write("dot.png", png_file(header, unfiltered_rows(header, {9, 8, 7})));
  // A symbolic link to the PNG must read the same as the file itself.
  std::filesystem::create_symlink(path, folder_ / "link.png");
  for (std::string file : {path, (folder_ / "link.png").string()})
    expect_pixels_near(image_of(read_file(file)), 1, 1, {9, 8, 7, 255}, 0);
}

TEST_F(ImageFiles, RefusesWhatIsNotARegularFileAtOnce) {
  std::string fifo = (folder_ / "fifo").string();
  // A FIFO with no writer would block an ordinary open for reading, so the bound below shows it is
  // refused without that wait.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string socket_path = (folder_ / "socket").string();
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most one byte less than sun_path keeps its last byte as the terminating zero that
  // address{} set.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A folder, a FIFO, a character device that never ends and a bound socket must each give the
  // same message within a second.
  for (std::string path : {folder_.string(), fifo, std::string("/dev/zero"), socket_path}) {
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(error_of(read_file(path)), "Not a regular file: " + path);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1)) << path;
  }
  ::close(listener);
}

TEST_F(ImageFiles, RefusesAFileOverTheLimitWithoutReadingIt) {
  std::string sparse = (folder_ / "huge.png").string();
  int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // ftruncate makes a 1 GiB file (1 << 30 = 1073741824) without writing its bytes, so a quick
  // refusal must come from its length alone.
  ASSERT_EQ(::ftruncate(fd, 1ll << 30), 0);
  ::close(fd);
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of(read_file(sparse)),
            "Image file too large: " + sparse + " is 1073741824 bytes, at most 16 MiB.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));

  std::string small = write("small.jpg", fixture("gray.jpg"));
  // The gray fixture is 159 bytes, over a caller's limit of 100; the messages show the default in
  // MiB and this limit in bytes.
  EXPECT_EQ(error_of(read_file(small, {.max_file_bytes = 100})),
            "Image file too large: " + small + " is 159 bytes, at most 100 bytes.");
}

TEST_F(ImageFiles, SaysWhyAPathCannotBeOpened) {
  std::string missing = (folder_ / "missing.png").string();
  // A failed open reports the path, strerror's text and the errno number.
  EXPECT_EQ(error_of(read_file(missing)), "Cannot open image file " + missing + ": " +
                                              std::strerror(ENOENT) + " (os error " +
                                              std::to_string(ENOENT) + ")");
  EXPECT_EQ(error_of(read_file("")), "No image file path was given.");
  // Readable bytes of an unknown kind reach the format check and are refused there.
  EXPECT_EQ(error_of(read_file(write("notes.txt", {'h', 'i'}))),
            "Unsupported image format: only PNG and JPEG images can be read");
}

TEST(FitWithin, ScalesDownOnceKeepingProportionsAndAveraging) {
  // 4 × 2: left half opaque red, right half transparent.
  Image source{4, 2, {}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      Bytes pixel = x < 2 ? Bytes{255, 0, 0, 255} : Bytes{0, 0, 0, 0};
      source.rgba.insert(source.rgba.end(), pixel.begin(), pixel.end());
    }
  // Fitting 4 × 2 into 2 halves both sides, keeping the 2:1 shape; each output pixel averages a 2
  // × 2 block, here all red or all clear.
  Image half = fit_within(source, 2);
  EXPECT_EQ(half.width, 2u);
  EXPECT_EQ(half.height, 1u);
  EXPECT_EQ(half.rgba, (Bytes{255, 0, 0, 255, 0, 0, 0, 0}));
  // Into 1 the height would be 0.5 and is held at one pixel; a plain average of all eight pixels
  // gives red and alpha 255 × 4 / 8 = 127.5, expected as 128.
  Image one = fit_within(source, 1);
  EXPECT_EQ(one.width, 1u);
  EXPECT_EQ(one.height, 1u) << "never less than a pixel";
  EXPECT_EQ(one.rgba, (Bytes{128, 0, 0, 128}));
  // 64 exceeds both sides, so nothing is scaled.
  Image same = fit_within(source, 64);
  EXPECT_EQ(same.rgba, source.rgba) << "what fits is copied as it is";

  // 4096 × 4096 is the largest size the default limit admits; fitting into 64 divides both sides
  // by 64.
  Image large = blank(4096, 4096).value();
  Image icon = fit_within(large, 64);
  EXPECT_EQ(icon.width, 64u);
  EXPECT_EQ(icon.rgba.size(), 64u * 64 * 4);
}

}  // namespace
