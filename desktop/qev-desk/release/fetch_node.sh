#!/usr/bin/env bash
# Puts the pinned Node.js package (binaries/node-runtime.pin) into the user's
# cache folder (${XDG_CACHE_HOME:-~/.cache}/kelvo-desk, shared by every checkout
# on the machine) with npm and checks it against the pinned integrity. The
# package build takes the runtime from there; nothing is downloaded when the
# package is built or run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=node_package.sh
source "$here/node_package.sh"
read_pin "$here/../binaries/node-runtime.pin"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/kelvo-desk"
target="$cache/$(node_tarball_name)"

if [ -f "$target" ] && [ "$(integrity_of "$target")" = "$node_integrity" ]; then
  exit 0
fi
mkdir -p "$cache"
work="$(mktemp -d "$cache/.fetch.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# The package declares os "darwin" and cpu "arm64": npm would not install it
# on another machine, but it packs it anywhere.
npm pack "$node_package@$node_version" --pack-destination "$work" --ignore-scripts \
  --silent > /dev/null || die "npm could not fetch $node_package@$node_version."
check_node_tarball "$work/$(node_tarball_name)"
mv -f "$work/$(node_tarball_name)" "$target"
echo "Node.js runtime package ready: $target"
