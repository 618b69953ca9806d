#!/usr/bin/env bash
# Installs, builds and runs KELVO Desk. Without a display it runs the app under
# Xvfb, waits until the boot page shows, saves a screenshot and ends the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
root="$PWD"
app="$root/build/desktop/qev-desk/src/app/qev-desk"
# Linux stands in for the Mac's sw_vers and sysctl; df is the real one.
export PATH="$root/desktop/qev-desk/tools/macos:$PATH"

if [ -n "${DISPLAY:-}" ] && [ "${QEV_HEADLESS:-0}" != 1 ]; then
  exec "$app"
fi
mkdir -p artifacts
screenshot="$root/artifacts/kelvo-desk.png"
xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$root/build/desktop/qev-desk/tests/boot_probe" --settle-ms 300 --screenshot "$screenshot" -- "$app"
echo "Screenshot of the KELVO Desk window: $screenshot"
