#include "core/image.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/image_decode.hpp"
#include "core/image_structure.hpp"
#include "core/sys_error.hpp"

namespace qev::image {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint8_t kJpegSignature[] = {0xff, 0xd8, 0xff};

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::uint32_t big_endian_u32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
         at[3];
}

// The PNG header chunk comes first at a fixed place, so a bomb is refused
// before a decoder is even created, alike on every platform.
std::optional<std::string> png_header_refusal(std::span<const std::uint8_t> bytes,
                                              const Limits& limits) {
  constexpr std::uint8_t kHeaderType[] = {'I', 'H', 'D', 'R'};
  if (bytes.size() < 24 || !std::equal(std::begin(kHeaderType), std::end(kHeaderType), &bytes[12]))
    return std::nullopt;  // the decoder says what is wrong with it
  return size_refusal(big_endian_u32(&bytes[16]), big_endian_u32(&bytes[20]), limits);
}

std::string describe_bytes(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1u << 20;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { ::close(fd_); }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads at most `size` bytes; fewer when the file shrank meanwhile.
Result<std::vector<std::uint8_t>> read_at_most(int fd, std::size_t size, const std::string& path) {
  std::vector<std::uint8_t> bytes(size);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, bytes.data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{"Cannot read image file " + path + ": " + SysError{errno}.text()};
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::optional<std::string> size_refusal(std::uint64_t width, std::uint64_t height,
                                        const Limits& limits) {
  std::string size = std::to_string(width) + " × " + std::to_string(height);
  if (width == 0 || height == 0) return "An image needs at least 1 × 1 pixels, not " + size + ".";
  constexpr std::uint64_t kMaxSide = std::numeric_limits<std::uint32_t>::max();
  if (width > kMaxSide || height > kMaxSide || width > limits.max_pixels / height)
    return "Image too large: " + size + " pixels, at most " + std::to_string(limits.max_pixels) +
           ".";
  if (width * height > limits.max_rgba_bytes / 4) return limits.no_room;
  return std::nullopt;
}

Result<Image> blank(std::uint64_t width, std::uint64_t height, const Limits& limits) {
  if (auto refusal = size_refusal(width, height, limits)) return Failure{*refusal};
  return Image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
               std::vector<std::uint8_t>(width * height * 4)};
}

Image fit_within(const Image& source, std::uint32_t max_side) {
  std::uint32_t longest = std::max(source.width, source.height);
  if (longest <= max_side || max_side == 0) return source;
  auto side = [&](std::uint32_t length) {
    return std::max<std::uint32_t>(
        1, static_cast<std::uint32_t>(std::uint64_t{length} * max_side / longest));
  };
  Image out{side(source.width), side(source.height), {}};
  out.rgba.resize(std::size_t{out.width} * out.height * 4);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    std::uint64_t top = std::uint64_t{y} * source.height / out.height;
    std::uint64_t bottom = std::max(top + 1, std::uint64_t{y + 1} * source.height / out.height);
    for (std::uint32_t x = 0; x < out.width; ++x) {
      std::uint64_t left = std::uint64_t{x} * source.width / out.width;
      std::uint64_t right = std::max(left + 1, std::uint64_t{x + 1} * source.width / out.width);
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (std::uint64_t sy = top; sy < bottom; ++sy)
        for (std::uint64_t sx = left; sx < right; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += source.rgba[(sy * source.width + sx) * 4 + c];
      std::uint64_t count = (bottom - top) * (right - left);
      for (int c = 0; c < 4; ++c)
        out.rgba[(std::size_t{y} * out.width + x) * 4 + c] =
            static_cast<std::uint8_t>((sum[c] + count / 2) / count);
    }
  }
  return out;
}

Result<Image> from_rgba(std::vector<std::uint8_t> rgba, std::uint64_t width, std::uint64_t height,
                        const Limits& limits) {
  if (auto refusal = size_refusal(width, height, limits)) return Failure{*refusal};
  std::uint64_t needed = width * height * 4;
  if (rgba.size() != needed)
    return Failure{"The RGBA data has " + std::to_string(rgba.size()) + " bytes, but a " +
                   std::to_string(width) + " × " + std::to_string(height) + " image needs " +
                   std::to_string(needed) + " (4 per pixel)."};
  return Image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
               std::move(rgba)};
}

Result<Image> decode(std::span<const std::uint8_t> bytes, const Limits& limits) {
  // Structure first, alike on every platform: the decoders differ in what
  // damage they let through.
  if (starts_with(bytes, kPngSignature)) {
    if (auto refusal = png_header_refusal(bytes, limits)) return Failure{*refusal};
    if (auto damage = png_damage(bytes)) return Failure{*damage};
    return decode_png(bytes, limits);
  }
  if (starts_with(bytes, kJpegSignature)) {
    if (auto damage = jpeg_damage(bytes)) return Failure{*damage};
    return decode_jpeg(bytes, limits);
  }
  return Failure{"Unsupported image format: only PNG and JPEG images can be read"};
}

Result<Image> read_file(const std::string& path, const Limits& limits) {
  if (path.empty()) return Failure{"No image file path was given."};
  // Looked at first so that a device, FIFO or socket is never opened; the
  // descriptor's own status below is what counts.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0)
    return Failure{"Cannot open image file " + path + ": " + SysError{errno}.text()};
  if (!S_ISREG(status.st_mode)) return Failure{"Not a regular file: " + path};
  // Non-blocking: a FIFO swapped in meanwhile must not hold the call.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Failure{"Cannot open image file " + path + ": " + SysError{errno}.text()};
  Descriptor file(fd);
  if (::fstat(file.get(), &status) != 0)
    return Failure{"Cannot read image file " + path + ": " + SysError{errno}.text()};
  if (!S_ISREG(status.st_mode)) return Failure{"Not a regular file: " + path};
  auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > limits.max_file_bytes)
    return Failure{"Image file too large: " + path + " is " + std::to_string(size) +
                   " bytes, at most " + describe_bytes(limits.max_file_bytes) + "."};
  auto bytes = read_at_most(file.get(), static_cast<std::size_t>(size), path);
  if (!bytes) return Failure{bytes.error()};
  return decode(*bytes, limits);
}

}  // namespace qev::image
