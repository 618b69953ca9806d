#pragma once

// The SDK these declarations stand for: macOS 26.
#define __MAC_26_0 260000
#define __MAC_OS_X_VERSION_MAX_ALLOWED __MAC_26_0
