#!/usr/bin/env bash
# Builds and runs the update benchmark.
#   bench/update_bench.sh [build-folder]   (default: build; configured when missing)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build}")"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target update_bench -j "$(nproc)" >/dev/null
bench="$build/bench/update_bench"
[ -x "$bench" ] || { echo "update_bench was not built in $build" >&2; exit 1; }
"$bench"
