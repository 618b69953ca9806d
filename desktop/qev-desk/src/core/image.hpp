#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result.hpp"

namespace qev::image {

// Straight (not premultiplied) RGBA8, row-major, no padding between rows.
struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Limits {
  std::uint64_t max_file_bytes = 16u << 20;
  std::uint64_t max_pixels = 4096ull * 4096ull;
  // The pixel bytes (width × height × 4) whoever asks has room for, and the
  // sentence that refuses an image past them: checked from the header, so a
  // page at its budget costs no decoding.
  std::uint64_t max_rgba_bytes = UINT64_MAX;
  std::string no_room;
};

// Each maker below gives the image or a sentence for the page saying what is
// wrong.

// A transparent image.
Result<Image> blank(std::uint64_t width, std::uint64_t height, const Limits& = {});

// `rgba` must hold exactly width × height × 4 bytes.
Result<Image> from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width, std::uint64_t height,
                        const Limits& = {});

// PNG or JPEG, told apart by their first bytes. An image larger than the limit
// is refused from its header, before any pixel memory is taken.
Result<Image> decode(std::span<const std::uint8_t> bytes, const Limits& = {});

// A regular file only (a symbolic link to one is fine), at most
// `max_file_bytes`, then decoded.
Result<Image> read_file(const std::string& path, const Limits& = {});

// The image scaled down, keeping its proportions, so that neither side is
// larger than `max_side` (at least 1 pixel each); each pixel the average of
// the source pixels it covers. An image that fits already is copied as it is.
Image fit_within(const Image& source, std::uint32_t max_side);

// Why an image of this size is refused: a zero side, more pixels than the
// limit, or more pixel bytes than there is room for.
std::optional<std::string> size_refusal(std::uint64_t width, std::uint64_t height,
                                        const Limits& limits);

}  // namespace qev::image
