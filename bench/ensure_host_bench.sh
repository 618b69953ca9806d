#!/usr/bin/env bash
# ensure_host reusing a desk host that already answers on 127.0.0.1:7480, with
# both remote candidates refusing at once. Prints the time per call and the
# child processes one call runs (counted with strace when it is installed).
# Usage: BUILD_DIR=<cmake build folder> bench/ensure_host_bench.sh [N]
set -euo pipefail
runs=${1:-20}
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$repo/build}
runner=$build/bench/ensure_host_bench_runner
if [ ! -x "$runner" ]; then
  echo "$runner is not built (build the ensure_host_bench_runner target, or set BUILD_DIR)" >&2
  exit 2
fi
curl=/usr/bin/curl
mini=http://127.0.0.1:1
worker=http://127.0.0.1:2
for url in "$mini" "$worker"; do
  if "$curl" -s -o /dev/null --max-time 1 "$url/login"; then
    echo "$url answers; it must refuse for this benchmark" >&2
    exit 2
  fi
done
if "$curl" -s -o /dev/null --max-time 1 http://127.0.0.1:7480/; then
  echo "port 7480 is already in use" >&2
  exit 2
fi

work=$(mktemp -d)
host_pid=
cleanup() {
  if [ -n "$host_pid" ]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

QEV_DESK_PORT=7480 QEV_DESK_BIND=127.0.0.1 node "$repo/host/server.mjs" >/dev/null 2>"$work/host.err" &
host_pid=$!
for ((i = 0; i < 100; i++)); do
  "$curl" -fs -o /dev/null --max-time 1 http://127.0.0.1:7480/login && break
  sleep 0.05
done

TIMEFORMAT=%R
elapsed=$({ time "$runner" "$runs" "$curl" "$mini" "$worker" >/dev/null 2>"$work/runner.err"; } 2>&1)
awk -v t="$elapsed" -v n="$runs" 'BEGIN { printf "ensure_host (reuse on 7480): %d calls in %.3f s, %.1f ms per call\n", n, t, 1000 * t / n }'

if command -v strace >/dev/null; then
  strace -f -qq -e trace=execve -e signal=none -o "$work/trace" \
    "$runner" 1 "$curl" "$mini" "$worker" >/dev/null 2>&1
  children=$(grep -c 'execve(' "$work/trace")
  echo "child processes per call: $((children - 1)) ($(grep -o 'execve("[^"]*"' "$work/trace" | tail -n +2 | sort | uniq -c | tr -s ' ' | paste -sd,))"
else
  echo "child processes per call: not counted (strace is not installed)"
fi
