#pragma once

#include <cstdint>
#include <string>
#include <vector>

// PNG files written by hand for the decoder tests: the pixel data is stored
// uncompressed (zlib's "stored" blocks), so every byte of a fixture is known.
namespace qev::test {

struct PngChunk {
  std::string type;  // four letters
  std::vector<std::uint8_t> data;
};

enum PngColor : std::uint8_t { kGray = 0, kRgb = 2, kPalette = 3, kGrayAlpha = 4, kRgba = 6 };

struct PngHeader {
  std::uint32_t width = 1, height = 1;
  std::uint8_t bit_depth = 8;
  PngColor color = kRgba;
  bool interlaced = false;
};

// Each row of `pixels` (packed as the header says) gets the filter byte 0.
std::vector<std::uint8_t> unfiltered_rows(const PngHeader& header,
                                          const std::vector<std::uint8_t>& pixels);

// A whole file: signature, IHDR, `extra` chunks, one IDAT holding
// `filtered_data`, IEND.
std::vector<std::uint8_t> png_file(const PngHeader& header,
                                   const std::vector<std::uint8_t>& filtered_data,
                                   const std::vector<PngChunk>& extra = {});

}  // namespace qev::test
