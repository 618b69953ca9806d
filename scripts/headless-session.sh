#!/usr/bin/env bash
# One session of KELVO Desk on a display without a person at it (run-app.sh
# starts it under Xvfb): the app boots into the desk with the development desk
# host it starts itself, a screenshot is kept of the boot page and one of the
# desk, Quit ends the app, and the session shows that nothing is left running.
#
# usage: headless-session.sh APP BOOT_PROBE ARTIFACTS_FOLDER
set -euo pipefail
app="$1"
probe="$2"
artifacts="$3"
root="$(cd "$(dirname "$0")/.." && pwd)"
host_program="$root/host/server.mjs"
boot_shot="$artifacts/kelvo-desk-boot.png"
desk_shot="$artifacts/kelvo-desk-desk.png"
log="$artifacts/kelvo-desk.log"

fail() {
  echo "run-app: $*" >&2
  [ -s "$log" ] && sed 's/^/  app: /' "$log" >&2
  if [ -n "${app_pid:-}" ]; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  if [ -n "${probe_pid:-}" ]; then kill -KILL "$probe_pid" 2>/dev/null || true; fi
  exit 1
}

port_answers() { curl -fsS -o /dev/null --max-time 2 "http://127.0.0.1:7480/login" 2>/dev/null; }

if port_answers; then
  echo "run-app: a desk host already answers on 127.0.0.1:7480; the app uses it and leaves it running."
fi

desk_showing() {
  curl -fsS --max-time 2 "http://127.0.0.1:7480/reports" 2>/dev/null |
    grep -q '"path":"/login","dataShell":"desktop"'
}

# The boot page may give way to the desk within a second, so the probe keeps
# the very screen on which it first found the page, and leaves the app running.
frame="$(mktemp --suffix .ppm)"
found="$(mktemp)"
trap 'rm -f "$frame" "$found"' EXIT
export GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1
"$probe" --timeout-ms 30000 --settle-ms 0 --frame "$frame" --keep-running -- "$app" \
  >"$found" 2>"$log" &
probe_pid=$!
for _ in $(seq 1 400); do
  grep -q 'pid=' "$found" && break
  kill -0 "$probe_pid" 2>/dev/null || fail "the boot page did not show"
  sleep 0.1
done
app_pid="$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' "$found")"
[ -n "$app_pid" ] || fail "the boot page did not show within 40 s"
convert "$frame" "$boot_shot"
echo "Screenshot of the boot page: $boot_shot"

for _ in $(seq 1 120); do
  desk_showing && break
  kill -0 "$app_pid" 2>/dev/null || fail "the app ended before the desk showed"
  sleep 0.5
done
desk_showing || fail "the desk did not show within 60 s"
# Let the desk page finish drawing its fonts.
sleep 1.5
import -window root "$desk_shot"
echo "Screenshot of the desk: $desk_shot"

hosts="$(pgrep -P "$app_pid" -f "$host_program" | tr '\n' ' ' || true)"
children="$(pgrep -P "$app_pid" | tr '\n' ' ' || true)"
echo "Desk host started by the app: ${hosts:-none}(${host_program})"
echo "Processes the app started: ${children}"

window="$(xdotool search --onlyvisible --name '^KELVO Desk$' | head -n 1)"
xdotool windowfocus --sync "$window" key --clearmodifiers ctrl+q
timeout 15 tail --pid="$app_pid" -f /dev/null || fail "the app did not end after Quit"
status=0
wait "$probe_pid" || status=$?
echo "KELVO Desk ended with Quit, exit status $status."

# An ended child the app no longer waits for is a zombie until the system
# reaps it: it counts as ended.
running() {
  local state
  state="$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)"
  [ -n "$state" ] && [ "$state" != Z ]
}
left=""
for _ in $(seq 1 50); do
  left=""
  for pid in $children; do running "$pid" && left="$left $pid"; done
  [ -z "$left" ] && ! port_answers && break
  sleep 0.1
done
[ -z "$left" ] || fail "still running 5 s after the app ended:$left"
! port_answers || fail "something still answers on 127.0.0.1:7480"
echo "Nothing left running: none of those processes, nothing on 127.0.0.1:7480."
exit "$status"
