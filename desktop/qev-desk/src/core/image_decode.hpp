#pragma once

#include <span>

#include "core/image.hpp"

// The platform's decoders, one file per platform: libpng and libjpeg on
// Linux, ImageIO on the Mac. `decode` has already told the format from the
// magic bytes, refused a PNG whose header is over the pixel limit and refused
// damaged file structure (core/image_structure.hpp).
namespace qev::image {

Result<Image> decode_png(std::span<const std::uint8_t> bytes, const Limits& limits);

// Refuses a JPEG whose header is over the pixel limit before decoding.
Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes, const Limits& limits);

}  // namespace qev::image
