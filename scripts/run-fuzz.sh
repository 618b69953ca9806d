#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and
# runs each one briefly from its seed corpus. Exits non-zero when a target
# crashes or a build step fails.
#   scripts/run-fuzz.sh [build-folder]     (default: build-fuzz)
#   QEV_FUZZ_SECONDS=60 scripts/run-fuzz.sh   longer runs (default 20 s each)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-fuzz}")"
seconds="${QEV_FUZZ_SECONDS:-20}"
sources="$root/desktop/qev-desk/tests/fuzz"

cmake -S "$sources" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)"

status=0
for target in feed_reader version_parts attach_output; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts"
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$target for ${seconds}s"
  # New inputs go to the build's corpus; the seeds in the repository stay as they are.
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$corpus" "$sources/corpus/$target" \
    2>"$build/fuzz_$target.log"; then
    echo "fuzz_$target FAILED; log: $build/fuzz_$target.log, inputs: $artifacts/" >&2
    tail -n 40 "$build/fuzz_$target.log" >&2
    status=1
  else
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz_$target.log" || true
  fi
done
exit "$status"
