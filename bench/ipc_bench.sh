#!/usr/bin/env bash
# Page command round trip (update_job_status from a page, 5,000 calls) against
# the engine's bare script-message round trip, measured in the same run.
#   bench/ipc_bench.sh [BUILD_DIR] [ROUNDS]   (ROUNDS batches of 200 calls; 25)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
rounds="${2:-25}"
out=$(GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1600x1000x24" \
  timeout 300 "$build/bench/ipc_bench" "$rounds" 2>/dev/null | head -1)
[ -n "$out" ] || { echo "ipc_bench reported nothing" >&2; exit 1; }
python3 - "$out" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
c, b = r["command"], r["bare"]
print(f"update_job_status round trip: median {c['median']*1000:.0f} us, p99 {c['p99']*1000:.0f} us")
print(f"bare script-message round trip: median {b['median']*1000:.0f} us, p99 {b['p99']*1000:.0f} us")
print(f"ratio (median): {c['median']/b['median']:.2f} (target <= 1.20)")
print(f"ratio (p99): {c['p99']/b['p99']:.2f} (target <= 1.5)")
PY
