#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The file structure both platforms' decoders must agree on, checked before
// either sees the bytes: libpng and libjpeg refuse damage that ImageIO lets
// through, so what counts as damaged is decided here, once.
namespace qev::image {

// A PNG's chunks after its signature: each whole, with a known critical type
// and a matching CRC; IHDR first, the IDAT chunks together, IEND closing the
// image (anything after it is ignored). The sentence says what is wrong.
std::optional<std::string> png_damage(std::span<const std::uint8_t> bytes);

// A JPEG's markers after SOI: every segment whole, a frame header (SOF)
// before the first scan (SOS), and the end marker (EOI) after the scans.
std::optional<std::string> jpeg_damage(std::span<const std::uint8_t> bytes);

// PNG's CRC-32 (ISO 3309) of `bytes`.
std::uint32_t png_crc(std::span<const std::uint8_t> bytes);

}  // namespace qev::image
