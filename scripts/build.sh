#!/usr/bin/env bash
# Configures and builds into build/ (or $QEV_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${QEV_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${QEV_BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$build_dir" -j "$(nproc)"
