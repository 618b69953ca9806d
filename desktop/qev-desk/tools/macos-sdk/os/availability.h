#pragma once

#include <Availability.h>

// API_AVAILABLE(macos(11.0)), for the macOS platform, which is all these
// declarations name.
#define __API_AVAILABLE_macos(version) __attribute__((availability(macos, introduced = version)))
#define API_AVAILABLE(platform) __API_AVAILABLE_##platform
