/*
 * Builds byte-exact PNG files for decoder tests without a compression library. png_file writes the
 * signature, an IHDR taken from the header, any extra chunks, one IDAT and IEND, and put_chunk
 * frames each one with a big-endian length and a CRC. The IDAT holds the caller's filtered rows in
 * stored deflate blocks; unfiltered_rows can produce those rows by giving every packed row the
 * filter byte 0.
 */
#include "support/png_writer.hpp"

#include <algorithm>

namespace qev::test {
namespace {

// The value is inverted on entry and on exit, so a running crc can be passed back in to continue
// it. 0u - (crc & 1) is all ones only when the low bit is set, which selects the polynomial
// without a branch.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Both sums stay below 65521, so a always fits in the low 16 bits beside b.
std::uint32_t adler32(const std::vector<std::uint8_t>& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const PngChunk& chunk) {
  put_u32(out, static_cast<std::uint32_t>(chunk.data.size()));
  // The CRC covers the type and the data but not the length, so the type's offset is kept.
  std::size_t type_at = out.size();
  out.insert(out.end(), chunk.type.begin(), chunk.type.end());
  out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  put_u32(out, crc32(&out[type_at], out.size() - type_at));
}

// Data goes into stored blocks of at most 65535 bytes each. The do-while still emits one empty
// final block for empty data, and 70000 bytes become blocks of 65535 and 4465 bytes.
std::vector<std::uint8_t> zlib_stored(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out = {0x78, 0x01};
  std::size_t at = 0;
  do {
    std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
    bool last = at + length == data.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(~length));
    out.push_back(static_cast<std::uint8_t>(~length >> 8));
    out.insert(out.end(), data.begin() + at, data.begin() + at + length);
    at += length;
  } while (at < data.size());
  put_u32(out, adler32(data));
  return out;
}

int channels(PngColor color) {
  switch (color) {
    case kRgb:
      return 3;
    case kGrayAlpha:
      return 2;
    case kRgba:
      return 4;
    default:
      return 1;
  }
}

}  // namespace

std::vector<std::uint8_t> unfiltered_rows(const PngHeader& header,
                                          const std::vector<std::uint8_t>& pixels) {
  // Rows are padded to whole bytes: a gray image 3 pixels wide at depth 1 gives (3*1*1+7)/8 = 1
  // byte per row. pixels must hold height * row_bytes bytes.
  std::size_t row_bytes =
      (std::size_t{header.width} * channels(header.color) * header.bit_depth + 7) / 8;
  std::vector<std::uint8_t> out;
  for (std::size_t row = 0; row < header.height; ++row) {
    out.push_back(0);
    auto begin = pixels.begin() + static_cast<std::ptrdiff_t>(row * row_bytes);
    out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(row_bytes));
  }
  return out;
}

std::vector<std::uint8_t> png_file(const PngHeader& header,
                                   const std::vector<std::uint8_t>& filtered_data,
                                   const std::vector<PngChunk>& extra) {
  std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PngChunk ihdr{"IHDR", {}};
  put_u32(ihdr.data, header.width);
  put_u32(ihdr.data, header.height);
  ihdr.data.insert(ihdr.data.end(), {header.bit_depth, header.color, 0, 0,
                                     static_cast<std::uint8_t>(header.interlaced ? 1 : 0)});
  put_chunk(out, ihdr);
  for (const PngChunk& chunk : extra) put_chunk(out, chunk);
  put_chunk(out, {"IDAT", zlib_stored(filtered_data)});
  put_chunk(out, {"IEND", {}});
  return out;
}

}  // namespace qev::test
