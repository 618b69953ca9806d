#!/bin/sh
# Fails, naming file and line, when a source names a path under /proc in a
# string: Darwin has no /proc. Files only Linux compiles (named *_proc.cpp or
# *_linux*) may, and are not passed here.
#
#   no_proc.sh FILE...
found=$(grep -n -H -e '"/proc/' -e '"/proc"' -- "$@" | sed 's/^\([^:]*:[0-9]*\):.*/\1: reads \/proc, which Darwin does not have/')
[ -z "$found" ] && exit 0
printf '%s\n' "$found" >&2
exit 1
