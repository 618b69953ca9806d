#!/usr/bin/env bash
# Configures and builds the fixture project for the Mac with one fault (or
# none): build_fixture.sh SDK_FOLDER BUILD_FOLDER FAULT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
sdk="$1" build="$2" fault="$3"
rm -rf "$build"
cmake -S "$here/fixture" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/arm64-apple-macos14.cmake" \
  -DQEV_DARWIN_SDK="$sdk" -DFAULT="$fault" > "$build.configure.log" 2>&1 || {
  cat "$build.configure.log"
  exit 1
}
cmake --build "$build"
