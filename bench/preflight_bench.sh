#!/usr/bin/env bash
# preflight::run against the same three tools run from a shell loop, side by
# side, with the sw_vers and sysctl stand-ins first on PATH (df is the real one).
# Usage: BUILD_DIR=<cmake build folder> bench/preflight_bench.sh [N] [ROUNDS]
set -euo pipefail
runs=${1:-40}
rounds=${2:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
runner=$build/bench/preflight_bench_runner
if [ ! -x "$runner" ]; then
  echo "$runner is not built (build the preflight_bench_runner target, or set BUILD_DIR)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
identifier=bench.qev.desk
home=$work/home
folder="$home/Library/Application Support/$identifier"
mkdir -p "$folder"
export PATH="$repo/desktop/qev-desk/tools/macos:$PATH"
export LC_ALL=C
TIMEFORMAT=%R

shell_loop() {
  for ((i = 0; i < runs; i++)); do
    sw_vers -productVersion
    sysctl -n hw.memsize
    df -k "$folder"
  done >/dev/null
}

shell_total=0
preflight_total=0
for ((round = 1; round <= rounds; round++)); do
  shell_time=$({ time shell_loop; } 2>&1)
  preflight_time=$({ time "$runner" "$runs" "$home" "$identifier" >/dev/null; } 2>&1)
  printf 'round %d: shell loop %ss, preflight::run %ss (%d runs each)\n' \
    "$round" "$shell_time" "$preflight_time" "$runs"
  shell_total=$(awk -v a="$shell_total" -v b="$shell_time" 'BEGIN { print a + b }')
  preflight_total=$(awk -v a="$preflight_total" -v b="$preflight_time" 'BEGIN { print a + b }')
done

awk -v s="$shell_total" -v p="$preflight_total" -v n=$((runs * rounds)) 'BEGIN {
  printf "per run: shell loop %.2f ms, preflight::run %.2f ms\n", 1000 * s / n, 1000 * p / n
  ratio = p / s
  printf "ratio preflight/shell: %.3f (target <= 1.2): %s\n", ratio, ratio <= 1.2 ? "met" : "NOT met"
}'
