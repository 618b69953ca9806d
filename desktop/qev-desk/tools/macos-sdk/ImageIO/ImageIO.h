#pragma once

// ImageIO, as much of it as decoding one image from bytes in memory needs.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreGraphics/CoreGraphics.h>
#include <os/availability.h>

CF_ASSUME_NONNULL_BEGIN

typedef struct CGImageSource* CGImageSourceRef;

typedef CF_ENUM(int32_t, CGImageSourceStatus) {
  kCGImageStatusUnexpectedEOF = -5,
  kCGImageStatusInvalidData = -4,
  kCGImageStatusUnknownType = -3,
  kCGImageStatusReadingHeader = -2,
  kCGImageStatusIncomplete = -1,
  kCGImageStatusComplete = 0,
};

extern "C" {

// Keys of the properties dictionary; the values are CFNumbers.
extern const CFStringRef kCGImagePropertyPixelWidth API_AVAILABLE(macos(10.4));
extern const CFStringRef kCGImagePropertyPixelHeight API_AVAILABLE(macos(10.4));

CGImageSourceRef _Nullable CGImageSourceCreateWithData(CFDataRef data,
                                                       CFDictionaryRef _Nullable options)
    API_AVAILABLE(macos(10.4));
// Reads the header only: nothing is decoded yet.
CFDictionaryRef _Nullable CGImageSourceCopyPropertiesAtIndex(CGImageSourceRef isrc, size_t index,
                                                             CFDictionaryRef _Nullable options)
    API_AVAILABLE(macos(10.4));
CGImageRef _Nullable CGImageSourceCreateImageAtIndex(CGImageSourceRef isrc, size_t index,
                                                     CFDictionaryRef _Nullable options)
    API_AVAILABLE(macos(10.4));
CGImageSourceStatus CGImageSourceGetStatusAtIndex(CGImageSourceRef isrc, size_t index)
    API_AVAILABLE(macos(10.4));
}

CF_ASSUME_NONNULL_END
