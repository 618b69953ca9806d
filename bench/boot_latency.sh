#!/usr/bin/env bash
# Native boot latency: process start until the boot sequence hands the desk URL
# to the page, with a desk host already answering on 127.0.0.1:7480 and the
# remote candidates refusing at once (loopback defaults). The hand-over follows
# the last /login probe within microseconds, so the probe's arrival at the host
# marks it. Compared with running the same child processes directly.
#   bench/boot_latency.sh [BUILD_DIR] [RUNS]   (needs port 7480 free)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
app="$(cd "$build" && pwd)/desktop/qev-desk/src/startup/qev-desk"
work=$(mktemp -d)
export HOME="$work/home" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export PATH="$PWD/desktop/qev-desk/tools/macos:$PATH"
mkdir -p "$HOME"
node bench/support/login_clock.mjs >"$work/logins" &
host=$!
trap 'kill $host 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do curl -fsS -o /dev/null http://127.0.0.1:7480/ 2>/dev/null && break; sleep 0.1; done

identifier=$(sed -n 's/.*kIdentifier\[\] = "\(.*\)";/\1/p' "$build/desktop/qev-desk/generated/core/build_settings.hpp")
support="$HOME/Library/Application Support/$identifier"
mkdir -p "$support"

direct_ms() {
  local start end
  start=$(date +%s%N)
  sw_vers -productVersion >/dev/null
  sysctl -n hw.memsize >/dev/null
  df -k "$support" >/dev/null
  curl -fsS -o /dev/null --max-time 6 http://127.0.0.2:7480/login 2>/dev/null || true
  curl -fsS -o /dev/null --max-time 6 https://127.0.0.3/login 2>/dev/null || true
  curl -fsS -o /dev/null --max-time 6 http://127.0.0.1:7480/login
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

app_ms() {
  local before start login
  before=$(wc -l <"$work/logins")
  start=$(date +%s%3N)
  "$app" 2>/dev/null &
  local pid=$!
  for _ in $(seq 300); do
    [ "$(wc -l <"$work/logins")" -gt "$before" ] && break
    sleep 0.02
  done
  login=$(tail -1 "$work/logins" | cut -d' ' -f2)
  kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null || true
  echo $((login - start))
}

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $host $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
echo "run app_ms direct_ms"
for i in $(seq "$runs"); do echo "$i $(app_ms) $(direct_ms)"; done | tee "$work/rows"
python3 - "$work/rows" <<'PY'
import statistics, sys
rows = [list(map(float, l.split()[1:])) for l in open(sys.argv[1]) if l[0].isdigit()]
app = statistics.median(r[0] for r in rows)
direct = statistics.median(r[1] for r in rows)
print(f"median boot latency: app {app:.0f} ms, same child processes run directly {direct:.0f} ms, "
      f"ratio {statistics.median(r[0] / r[1] for r in rows):.2f}")
PY
