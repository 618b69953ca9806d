#pragma once

// The deployment range as the older macros give it: macOS 14 up to the SDK's 26.
#include <Availability.h>

#define MAC_OS_X_VERSION_MIN_REQUIRED __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
