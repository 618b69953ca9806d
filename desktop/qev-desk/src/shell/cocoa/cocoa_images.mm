#include <algorithm>
#include <cstring>

#include "core/image.hpp"
#include "shell/cocoa/cocoa_shell.hpp"

namespace qev::shell::cocoa {

NSImage* _Nullable ns_image(const image::Image& picture, CGFloat height, bool is_template) {
  if (picture.width == 0 || picture.height == 0) return nil;
  NSBitmapImageRep* pixels =
      [[NSBitmapImageRep alloc] initWithBitmapDataPlanes:nullptr
                                              pixelsWide:NSInteger(picture.width)
                                              pixelsHigh:NSInteger(picture.height)
                                           bitsPerSample:8
                                         samplesPerPixel:4
                                                hasAlpha:YES
                                                isPlanar:NO
                                          colorSpaceName:NSDeviceRGBColorSpace
                                            bitmapFormat:NSBitmapFormatAlphaNonpremultiplied
                                             bytesPerRow:NSInteger(picture.width) * 4
                                            bitsPerPixel:32];
  if (!pixels || !pixels.bitmapData) return nil;
  std::memcpy(
      pixels.bitmapData, picture.rgba.data(),
      std::min<std::size_t>(picture.rgba.size(), std::size_t(picture.width) * picture.height * 4));
  // The pixels are sRGB already (decoding converts them): say so, or a wide
  // gamut display shows them over-saturated.
  pixels = [pixels bitmapImageRepByRetaggingWithColorSpace:NSColorSpace.sRGBColorSpace];
  if (!pixels) return nil;
  CGFloat width = height * CGFloat(picture.width) / CGFloat(picture.height);
  NSImage* made = [[NSImage alloc] initWithSize:NSMakeSize(width, height)];
  [made addRepresentation:pixels];
  [made setTemplate:is_template];
  return made;
}

}  // namespace qev::shell::cocoa
