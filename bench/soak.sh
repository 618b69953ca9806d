#!/usr/bin/env bash
# A show's length: KELVO Desk under Xvfb on a local desk page that keeps
# calling page commands and shell operations (images, menus, events) and
# reloads itself, the PSS of the app's whole process tree sampled every
# minute (by process, and its anonymous part: other WebKit programs running
# meanwhile share library pages and lower PSS, not the anonymous part),
# calls, reloads and errors counted, and a verdict at the end: no
# error, progress in every minute, no sample after the two-minute warm-up
# above 1.5 times the warm-up sample, and the last three samples' mean within
# 1.2 times it.
#   bench/soak.sh [BUILD] [MINUTES] [MODE]
# MODE: mixed (default: calls, and a reload after every 150 rounds), calls
# (calls only, one page), reloads (reloads only, no calls). SOAK_QUICK=1
# samples every 5 s and judges only errors and progress (the suite's run).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
minutes="${2:-30}"
mode="${3:-mixed}"
app="$(cd "$build" && pwd)/desktop/qev-desk/src/startup/qev-desk"
[ -x "$app" ] || { echo "no app at $app: build first" >&2; exit 2; }
exec python3 -u bench/soak/run.py "$app" "$minutes" "$mode"
