#pragma once

#include <Availability.h>

// API_AVAILABLE(macos(11.0)), for the macOS platform, which is all these
// declarations name.
#define __API_AVAILABLE_macos(version) __attribute__((availability(macos, introduced = version)))
#define API_AVAILABLE(platform) __API_AVAILABLE_##platform
// API_DEPRECATED("message", macos(10.10, 10.14)): introduced, then deprecated.
#define __API_DEPRECATED_macos(introduced_version, deprecated_version) \
  macos, introduced = introduced_version, deprecated = deprecated_version
#define API_DEPRECATED(text, platform) \
  __attribute__((availability(__API_DEPRECATED_##platform, message = text)))
