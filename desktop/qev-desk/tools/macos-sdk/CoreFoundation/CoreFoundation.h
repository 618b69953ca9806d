#pragma once

// Core Foundation, as much of it as reading an image with ImageIO needs.
#include <stddef.h>
#include <stdint.h>

#define CF_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define CF_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
#define __CF_ENUM_ATTRIBUTES __attribute__((enum_extensibility(open)))
// typedef CF_ENUM(int32_t, Name) {...}: a named enumeration of that type.
#define CF_ENUM(_type, _name)                    \
  enum __CF_ENUM_ATTRIBUTES _name : _type _name; \
  enum __CF_ENUM_ATTRIBUTES _name : _type
// typedef CF_OPTIONS(uint32_t, Name) {...}: in C++ the name is the integer
// type, so that or-ed flags keep it.
#define CF_OPTIONS(_type, _name) \
  _type _name;                   \
  enum __attribute__((flag_enum, enum_extensibility(open))) : _name

CF_ASSUME_NONNULL_BEGIN

typedef unsigned char Boolean;
typedef unsigned char UInt8;
typedef signed long CFIndex;
typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFData* CFDataRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFNumber* CFNumberRef;
typedef const struct __CFString* CFStringRef;

typedef CF_ENUM(CFIndex, CFNumberType) {
  kCFNumberSInt64Type = 4,
};

extern "C" {

// Neither allocates nor frees: the bytes stay the caller's.
extern const CFAllocatorRef kCFAllocatorNull;

CFDataRef _Nullable CFDataCreateWithBytesNoCopy(CFAllocatorRef _Nullable allocator,
                                                const UInt8* _Nullable bytes, CFIndex length,
                                                CFAllocatorRef _Nullable bytesDeallocator);
const void* _Nullable CFDictionaryGetValue(CFDictionaryRef theDict, const void* _Nullable key);
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr);
void CFRelease(CFTypeRef cf);
}

CF_ASSUME_NONNULL_END
