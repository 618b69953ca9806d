#!/usr/bin/env bash
# Puts the pinned package with Darwin's C headers (darwin-libc.pin) into the
# user's cache folder with npm and checks it against the pinned integrity. The
# cross build for the Mac takes its headers from there.
set -euo pipefail
# shellcheck source=darwin_libc.sh
source "$(dirname "$0")/darwin_libc.sh"
read_darwin_libc_pin
target="$(darwin_libc_tarball)"

if [ -f "$target" ] && [ "$(integrity_of "$target")" = "$libc_integrity" ]; then
  exit 0
fi
mkdir -p "$(dirname "$target")"
work="$(mktemp -d "$(dirname "$target")/.fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The package holds a Linux compiler we never run: npm packs it without
# installing it or running its scripts.
npm pack "$libc_package@$libc_version" --pack-destination "$work" --ignore-scripts --silent > /dev/null ||
  die "npm could not fetch $libc_package@$libc_version."
packed="$(find "$work" -maxdepth 1 -name '*.tgz' -print -quit)"
[ -n "$packed" ] || die "npm packed nothing for $libc_package@$libc_version."
check_darwin_libc_tarball "$packed"
mv -f "$packed" "$target"
echo "Darwin C library package ready: $target"
