#!/usr/bin/env bash
# Memory and idle CPU of KELVO Desk against surf (a bare WebKitGTK browser),
# both at 1440 × 900 on the same small static desk page served from 127.0.0.1
# (the app reaches it as its desk host through QEV_DESK_HOST), under Xvfb, in a
# loopback-only network namespace, the two programs taking turns run by run.
# Per run and program: PSS and RSS of the whole process tree (smaps_rollup) one
# second after the page's load, and its CPU time (perf's task-clock) per ten
# seconds over the ten seconds starting two seconds after the load ("idle") and
# over the thirty starting thirty seconds after it ("settled"). The medians and
# their ratios come last.
#   bench/footprint.sh BUILD [RUNS]        (as root; RUNS defaults to 4)
# Needs root for the network namespace and perf, and surf and perf, which it
# installs from Debian when missing. FOOTPRINT_QUICK=1 shortens every window
# to a second (the test suite's run: it proves the bench works).
# FOOTPRINT_DETAIL=1 also lists the threads that ran while idle. Run it on a quiet machine: CPU figures from a busy one
# mean little.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: bench/footprint.sh BUILD [RUNS]}"
runs="${2:-4}"
app="$(cd "$build" && pwd)/desktop/qev-desk/src/startup/qev-desk"
[ -x "$app" ] || { echo "no app at $app: build first" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "needs root (network namespace, perf, installs)" >&2; exit 2; }
command -v surf >/dev/null || apt-get install -y surf >/dev/null
command -v perf >/dev/null || apt-get install -y linux-perf >/dev/null

if [ -z "${FOOTPRINT_IN_NAMESPACE:-}" ]; then
  exec env FOOTPRINT_IN_NAMESPACE=1 unshare -n -- bash "$0" "$@"
fi
ip link set lo up

python3 -u bench/footprint/run.py "$app" "$runs" &
runner=$!
trap 'kill $runner 2>/dev/null || true; wait $runner 2>/dev/null || true' EXIT INT TERM
wait $runner
