#!/usr/bin/env bash
# Start-up time and memory of KELVO Desk against surf (a minimal WebKitGTK
# browser) showing the same boot page, side by side in one run under Xvfb.
# Time: process start until the page's brand mark is on screen. Memory: PSS of
# the program's whole process tree (its web-engine processes included) one
# second after that, as bench/footprint.sh samples it.
#   bench/boot_bench.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
command -v surf >/dev/null || { echo "needs surf: apt-get install -y surf" >&2; exit 2; }
probe="$build/desktop/qev-desk/tests/boot_probe"
app="$build/desktop/qev-desk/src/startup/qev-desk"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# Both engines honour the desktop's reduced-motion setting, which turns the
# page's entrance animation off, so the mark shows as soon as the page is in.
mkdir -p "$work/config/gtk-3.0" "$work/home"
printf '[Settings]\ngtk-enable-animations=false\n' >"$work/config/gtk-3.0/settings.ini"
# A desk host that answers at once, so the app starts no host of its own.
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work" >"$work/host.log" 2>&1 &
for _ in $(seq 50); do
  port=$(grep -o 'port [0-9]*' "$work/host.log" | head -1 | cut -d' ' -f2 || true)
  [ -n "$port" ] && break
  sleep 0.1
done
mkdir -p "$work/login"

export XDG_CONFIG_HOME="$work/config" HOME="$work/home" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
export PATH="$PWD/desktop/qev-desk/tools/macos:$PATH"
page="file://$PWD/desktop/qev-desk/boot/index.html"

measure() { # prints "ms kib"; a start the probe cannot see ends the bench
  local shown
  shown=$(xvfb-run -a -s "-screen 0 1600x1000x24" "$probe" --settle-ms 1000 -- "$@" \
    2>"$work/probe.log" | sed -n 's/^loaded_ms=\([0-9]*\) rss_kib=[0-9]* pss_kib=\([0-9]*\).*/\1 \2/p')
  if [ -z "$shown" ]; then
    echo "boot_bench: $1 did not show the boot page:" >&2
    cat "$work/probe.log" >&2
    return 1
  fi
  echo "$shown"
}

echo "run app_ms surf_ms app_kib surf_kib"
for i in $(seq "$runs"); do
  app_row=$(QEV_DESK_HOST="http://127.0.0.1:$port" measure "$app")
  surf_row=$(measure surf "$page")
  echo "$i $app_row $surf_row" | awk '{print $1, $2, $4, $3, $5}' | tee -a "$work/rows"
done
python3 - "$work/rows" <<'PY'
import statistics, sys
rows = [list(map(float, line.split()[1:])) for line in open(sys.argv[1])]
def median(i): return statistics.median(r[i] for r in rows)
time_ratios = [r[0] / r[1] for r in rows]
mem_ratios = [r[2] / r[3] for r in rows]
print(f"median start-up: app {median(0):.0f} ms, surf {median(1):.0f} ms, "
      f"ratio {statistics.median(time_ratios):.2f} (target <= 0.85)")
print(f"median PSS: app {median(2)/1024:.0f} MiB, surf {median(3)/1024:.0f} MiB, "
      f"ratio {statistics.median(mem_ratios):.2f} (target <= 0.75)")
PY
