/*
 * Declares the Core Graphics geometry structs and the C calls for drawing a decoded CGImage into a
 * bitmap whose memory the caller owns. The calls go in this order: create an sRGB color space by
 * name, create a bitmap context over the caller's buffer with that space, draw the image into a
 * rect, then release the context, the color space and the image. The Ref types are opaque
 * pointers, and unannotated pointers count as non-null.
 */
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <os/availability.h>

typedef double CGFloat;  // 64-bit

struct CGPoint {
  CGFloat x;
  CGFloat y;
};
typedef struct CGPoint CGPoint;

struct CGSize {
  CGFloat width;
  CGFloat height;
};
typedef struct CGSize CGSize;

struct CGRect {
  CGPoint origin;
  CGSize size;
};
typedef struct CGRect CGRect;

// Drawing an image into memory of our own.
CF_ASSUME_NONNULL_BEGIN

typedef struct CGColorSpace* CGColorSpaceRef;
typedef struct CGContext* CGContextRef;
typedef struct CGImage* CGImageRef;

typedef CF_ENUM(uint32_t, CGImageAlphaInfo) {
  kCGImageAlphaPremultipliedLast = 1,
};

// CF_OPTIONS makes CGBitmapInfo plain uint32_t, so it or-s with an alpha value straight into the
// bitmapInfo argument: 4 << 12 is 0x4000, and adding kCGImageAlphaPremultipliedLast gives 0x4001,
// bytes in memory order R, G, B, A with premultiplied alpha.
typedef CF_OPTIONS(uint32_t, CGBitmapInfo) {
  kCGBitmapByteOrder32Big = (4 << 12),
};

extern "C" {

extern const CFStringRef kCGColorSpaceSRGB API_AVAILABLE(macos(10.5));

CGColorSpaceRef _Nullable CGColorSpaceCreateWithName(CFStringRef _Nullable name)
    API_AVAILABLE(macos(10.2));
void CGColorSpaceRelease(CGColorSpaceRef _Nullable space) API_AVAILABLE(macos(10.0));
// For 8-bit RGBA, bytesPerRow must be at least width * 4; for example, 100 pixels wide needs 400
// bytes, and data must hold bytesPerRow * height bytes.
CGContextRef _Nullable CGBitmapContextCreate(void* _Nullable data, size_t width, size_t height,
                                             size_t bitsPerComponent, size_t bytesPerRow,
                                             CGColorSpaceRef _Nullable space, uint32_t bitmapInfo)
    API_AVAILABLE(macos(10.0));
void CGContextDrawImage(CGContextRef _Nullable c, CGRect rect, CGImageRef _Nullable image)
    API_AVAILABLE(macos(10.0));
void CGContextRelease(CGContextRef _Nullable c) API_AVAILABLE(macos(10.0));
void CGImageRelease(CGImageRef _Nullable image) API_AVAILABLE(macos(10.0));
}

CF_ASSUME_NONNULL_END
