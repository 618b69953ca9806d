// ImageIO decodes both formats; the pixels are drawn into memory of our own
// as sRGB. Bitmap contexts only draw premultiplied alpha, so the colours are
// divided back afterwards.
#include <ImageIO/ImageIO.h>

#include <algorithm>
#include <optional>

#include "core/image_decode.hpp"

namespace qev::image {
namespace {

// A Core Foundation object released when the scope ends.
template <class Ref>
class Owned {
 public:
  explicit Owned(Ref ref) : ref_(ref) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (ref_) CFRelease(ref_);
  }
  Ref get() const { return ref_; }

 private:
  Ref ref_;
};

Failure<std::string> damaged(const char* format) {
  return {std::string("The ") + format + " image is damaged or cut short."};
}

// Core Foundation and Core Graphics return no object when memory runs out.
Failure<std::string> out_of_memory(const char* format) {
  return {std::string("Not enough memory to decode the ") + format + " image."};
}

std::optional<std::uint64_t> pixels_along(CFDictionaryRef properties, CFStringRef key) {
  auto number = static_cast<CFNumberRef>(CFDictionaryGetValue(properties, key));
  std::int64_t value = 0;
  if (!number || !CFNumberGetValue(number, kCFNumberSInt64Type, &value) || value < 0)
    return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

void unpremultiply(std::vector<std::uint8_t>& pixels) {
  for (std::size_t at = 0; at < pixels.size(); at += 4) {
    unsigned alpha = pixels[at + 3];
    if (alpha == 0 || alpha == 255) continue;
    for (std::size_t i = 0; i < 3; ++i)
      pixels[at + i] =
          static_cast<std::uint8_t>(std::min(255u, (pixels[at + i] * 255u + alpha / 2) / alpha));
  }
}

Result<Image> decode_with_image_io(std::span<const std::uint8_t> bytes, const Limits& limits,
                                   const char* format) {
  Owned<CFDataRef> data(CFDataCreateWithBytesNoCopy(
      nullptr, bytes.data(), static_cast<CFIndex>(bytes.size()), kCFAllocatorNull));
  if (!data.get()) return out_of_memory(format);
  Owned<CGImageSourceRef> source(CGImageSourceCreateWithData(data.get(), nullptr));
  if (!source.get()) return damaged(format);
  // The size comes from the header, before anything is decoded.
  Owned<CFDictionaryRef> properties(CGImageSourceCopyPropertiesAtIndex(source.get(), 0, nullptr));
  if (!properties.get()) return damaged(format);
  auto width = pixels_along(properties.get(), kCGImagePropertyPixelWidth);
  auto height = pixels_along(properties.get(), kCGImagePropertyPixelHeight);
  if (!width || !height) return damaged(format);
  if (auto refusal = size_refusal(*width, *height, limits)) return Failure{*refusal};

  Owned<CGImageRef> picture(CGImageSourceCreateImageAtIndex(source.get(), 0, nullptr));
  if (!picture.get()) return damaged(format);
  Image image{static_cast<std::uint32_t>(*width), static_cast<std::uint32_t>(*height), {}};
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  Owned<CGColorSpaceRef> srgb(CGColorSpaceCreateWithName(kCGColorSpaceSRGB));
  Owned<CGContextRef> context(CGBitmapContextCreate(
      image.rgba.data(), image.width, image.height, 8, std::size_t{image.width} * 4, srgb.get(),
      static_cast<CGBitmapInfo>(kCGImageAlphaPremultipliedLast) | kCGBitmapByteOrder32Big));
  if (!context.get()) return out_of_memory(format);
  CGRect area = {{0, 0}, {static_cast<CGFloat>(image.width), static_cast<CGFloat>(image.height)}};
  CGContextDrawImage(context.get(), area, picture.get());
  // The image decodes as it is drawn: only now does the source know whether
  // its data was whole.
  if (CGImageSourceGetStatusAtIndex(source.get(), 0) != kCGImageStatusComplete)
    return damaged(format);
  unpremultiply(image.rgba);
  return image;
}

}  // namespace

Result<Image> decode_png(std::span<const std::uint8_t> bytes, const Limits& limits) {
  return decode_with_image_io(bytes, limits, "PNG");
}

Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes, const Limits& limits) {
  return decode_with_image_io(bytes, limits, "JPEG");
}

}  // namespace qev::image
