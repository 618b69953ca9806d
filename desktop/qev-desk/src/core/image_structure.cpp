#include "core/image_structure.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace qev::image {
namespace {

std::string damaged(const char* format, std::string_view what) {
  return std::string("The ") + format + " image is damaged: " + std::string(what) + ".";
}

std::uint32_t big_endian_u32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

std::size_t big_endian_u16(const std::uint8_t* at) {
  return std::size_t{at[0]} << 8 | at[1];
}

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

bool is_letter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// ---- PNG ----

constexpr std::size_t kPngSignatureBytes = 8;
constexpr std::uint32_t kPngMaxLength = 0x7FFFFFFF;
// Length, type and CRC around each chunk's data.
constexpr std::size_t kChunkFrameBytes = 12;

// The critical chunks the decoders know; an unknown one means an image
// neither can show.
constexpr std::array<std::string_view, 4> kCriticalChunks{"IHDR", "PLTE", "IDAT", "IEND"};

// ---- JPEG ----

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// SOF0 to SOF15 except DHT (C4), JPG (C8) and DAC (CC).
bool is_frame_header(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length: TEM and the restart markers.
bool stands_alone(std::uint8_t marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// The offset of the next marker's code byte at or after `at`, skipping
// stray bytes and fill bytes as libjpeg does; `bytes.size()` when none is left.
std::size_t next_marker(std::span<const std::uint8_t> bytes, std::size_t at) {
  while (at + 1 < bytes.size()) {
    if (bytes[at] == 0xFF && bytes[at + 1] != 0x00 && bytes[at + 1] != 0xFF) return at + 1;
    ++at;
  }
  return bytes.size();
}

// Past a scan's entropy-coded data: stuffed zero bytes and restart markers
// belong to it; any other marker ends it.
std::size_t after_entropy_data(std::span<const std::uint8_t> bytes, std::size_t at) {
  while (at + 1 < bytes.size()) {
    std::uint8_t next = bytes[at + 1];
    if (bytes[at] == 0xFF && next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7))
      return at;
    ++at;
  }
  return bytes.size();
}

}  // namespace

std::uint32_t png_crc(std::span<const std::uint8_t> bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::uint8_t byte : bytes) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::optional<std::string> png_damage(std::span<const std::uint8_t> bytes) {
  std::size_t at = kPngSignatureBytes;
  bool first = true, in_data = false, data_ended = false;
  while (true) {
    if (bytes.size() < at || bytes.size() - at < kChunkFrameBytes)
      return damaged("PNG", "it ends before its end chunk");
    std::uint32_t length = big_endian_u32(&bytes[at]);
    if (length > kPngMaxLength) return damaged("PNG", "a chunk length is out of range");
    if (length > bytes.size() - at - kChunkFrameBytes)
      return damaged("PNG", "it ends inside a chunk");
    auto type_and_data = bytes.subspan(at + 4, 4 + std::size_t{length});
    if (!std::all_of(type_and_data.begin(), type_and_data.begin() + 4, is_letter))
      return damaged("PNG", "a chunk type is not four letters");
    std::string type(type_and_data.begin(), type_and_data.begin() + 4);
    if (png_crc(type_and_data) != big_endian_u32(&bytes[at + 8 + length]))
      return damaged("PNG", "the checksum of its " + type + " chunk does not match");
    bool critical = type[0] >= 'A' && type[0] <= 'Z';
    if (critical &&
        std::find(kCriticalChunks.begin(), kCriticalChunks.end(), type) == kCriticalChunks.end())
      return damaged("PNG", "it has an unknown critical chunk " + type);
    if (first != (type == "IHDR"))
      return damaged("PNG", first ? "it does not begin with its header chunk"
                                  : "it has a second header chunk");
    if (first && length != 13) return damaged("PNG", "its header chunk has the wrong length");
    if (type == "IDAT") {
      if (data_ended) return damaged("PNG", "other chunks split its image data");
      in_data = true;
    } else if (in_data) {
      data_ended = true;
    }
    if (type == "IEND") {
      if (!in_data) return damaged("PNG", "it has no image data");
      return std::nullopt;
    }
    first = false;
    at += kChunkFrameBytes + length;
  }
}

std::optional<std::string> jpeg_damage(std::span<const std::uint8_t> bytes) {
  bool framed = false, scanned = false;
  std::size_t at = 2;  // past SOI
  while (true) {
    at = next_marker(bytes, at);
    if (at >= bytes.size()) return damaged("JPEG", "it ends before its end marker");
    std::uint8_t marker = bytes[at++];
    if (marker == kEndOfImage) {
      if (!scanned) return damaged("JPEG", "it has no image scan");
      return std::nullopt;
    }
    if (marker == kStartOfImage)
      return damaged("JPEG", "it starts a second image inside the first");
    if (stands_alone(marker)) continue;
    if (bytes.size() - at < 2) return damaged("JPEG", "it ends inside a segment");
    std::size_t length = big_endian_u16(&bytes[at]);
    if (length < 2) return damaged("JPEG", "a segment length is out of range");
    if (length > bytes.size() - at) return damaged("JPEG", "it ends inside a segment");
    at += length;
    if (is_frame_header(marker)) {
      if (framed) return damaged("JPEG", "it has a second frame header");
      framed = true;
    }
    if (marker == kStartOfScan) {
      if (!framed) return damaged("JPEG", "a scan comes before the frame header");
      scanned = true;
      at = after_entropy_data(bytes, at);
    }
  }
}

}  // namespace qev::image
