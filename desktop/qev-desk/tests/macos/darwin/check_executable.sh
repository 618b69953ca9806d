#!/usr/bin/env bash
# Checks the cross-built application: check_executable.sh EXECUTABLE APP
# - an arm64 Mach-O executable;
# - loading only the system's libraries (/usr/lib, /System/Library): a
#   producer's Mac has no Homebrew;
# - the one the package holds.
set -euo pipefail
executable="$1" app="$2"
otool="$(command -v llvm-otool-14 || command -v llvm-otool)"

header="$("$otool" -hv "$executable")"
printf '%s\n' "$header"
grep -Eq 'MH_MAGIC_64 +ARM64 .* EXECUTE ' <<< "$header" || {
  echo "$executable is not an arm64 Mach-O executable." >&2
  exit 1
}

libraries="$("$otool" -L "$executable" | tail -n +2 | awk '{ print $1 }')"
sed 's/^/loads: /' <<< "$libraries"
foreign="$(grep -Ev '^(/usr/lib/|/System/Library/)' <<< "$libraries" || true)"
if [ -n "$foreign" ]; then
  echo "$executable loads libraries outside /usr/lib and /System/Library: $foreign" >&2
  exit 1
fi

packaged="$app/Contents/MacOS/qev-desk"
cmp -s "$executable" "$packaged" || {
  echo "$packaged is not the executable the build linked." >&2
  exit 1
}
echo "$packaged: the linked executable"
