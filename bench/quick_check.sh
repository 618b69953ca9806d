#!/usr/bin/env bash
# Runs one benchmark in its quick mode for the test suite: it must end on its
# own, exit 0 and print the figure line named by FIGURES (an extended regular
# expression). No timing is judged here.
#   bench/quick_check.sh FIGURES -- COMMAND ARGS...
set -uo pipefail
figures="$1"
shift 2
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne 0 ]; then
  echo "quick_check: the benchmark failed with status $status" >&2
  exit 1
fi
if ! grep -Eq "$figures" <<<"$output"; then
  echo "quick_check: the benchmark printed no line matching: $figures" >&2
  exit 1
fi
