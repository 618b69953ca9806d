#!/usr/bin/env bash
# Installs, builds and runs KELVO Desk. Without a display it runs the app under
# Xvfb into the desk, keeps screenshots of the boot page and of the desk, ends
# the app with Quit and shows that nothing is left running.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
root="$PWD"
app="$root/build/desktop/qev-desk/src/startup/qev-desk"
# Linux stands in for the Mac's sw_vers and sysctl; df is the real one.
export PATH="$root/desktop/qev-desk/tools/macos:$PATH"

if [ -n "${DISPLAY:-}" ] && [ "${QEV_HEADLESS:-0}" != 1 ]; then
  exec "$app"
fi
mkdir -p artifacts
xvfb-run -a -s "-screen 0 1600x1000x24" bash scripts/headless-session.sh \
  "$app" "$root/build/desktop/qev-desk/tests/boot_probe" "$root/artifacts"
