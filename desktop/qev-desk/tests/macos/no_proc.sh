#!/bin/sh
# Fails, naming file and line, when a source names a path under /proc in a
# string: Darwin has no /proc.
#
#   no_proc.sh COMPILE_COMMANDS_JSON [FILE...]
# checks every source the compile commands name (a Mac build's: no Linux-only
# file among them) and the FILEs given.
commands="$1"
shift
sources=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$commands" | grep -v '/googletest/' | sort -u)
[ -n "$sources" ] || [ "$commands" = /dev/null ] || {
  echo "$commands names no source." >&2
  exit 1
}
# shellcheck disable=SC2086
found=$(grep -n -H -e '"/proc/' -e '"/proc"' -- $sources "$@" | sed 's/^\([^:]*:[0-9]*\):.*/\1: reads \/proc, which Darwin does not have/')
[ -z "$found" ] && exit 0
printf '%s\n' "$found" >&2
exit 1
