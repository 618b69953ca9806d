#!/usr/bin/env bash
# Lays out "KELVO Desk.app": the executable, the pinned Node.js runtime (checked
# against its integrity before it is copied), the icon, Info.plist and PkgInfo.
# The package is built beside its destination and moved into place only when
# complete; on any failure the destination holds no package at all, so a
# release never picks up a stale or half-made one.
#
#   assemble_app.sh --output DIR/KELVO\ Desk.app --executable FILE --info-plist FILE
#                   --icon FILE --node-pin FILE --node-package FILE
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=node_package.sh
source "$here/node_package.sh"

output="" executable="" info_plist="" icon="" pin="" tarball=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || die "assemble_app.sh: $1 needs a value."
  case "$1" in
    --output) output="$2" ;;
    --executable) executable="$2" ;;
    --info-plist) info_plist="$2" ;;
    --icon) icon="$2" ;;
    --node-pin) pin="$2" ;;
    --node-package) tarball="$2" ;;
    *) die "assemble_app.sh: unknown option $1" ;;
  esac
  shift 2
done
for option in output executable info_plist icon pin tarball; do
  [ -n "${!option}" ] || die "assemble_app.sh: --${option//_/-} is required."
done
[[ "$output" == *.app ]] || die "The package path $output does not end in .app."

rm -rf -- "$output"
[[ -f "$executable" && -x "$executable" ]] || die "The executable $executable is missing."
[ -f "$info_plist" ] || die "Info.plist $info_plist is missing."
[ "$(head -c 4 "$icon" 2> /dev/null)" = icns ] || die "The icon $icon is not an .icns file."
read_pin "$pin"
check_node_tarball "$tarball"

parent="$(dirname -- "$output")"
mkdir -p -- "$parent"
staging="$(mktemp -d "$parent/.assemble.XXXXXX")"
trap 'rm -rf -- "$staging"' EXIT

# Only the one member is taken from the tarball, and only as a regular file.
tar -xzf "$tarball" -C "$staging" package/bin/node 2> /dev/null ||
  die "The Node.js package $tarball holds no package/bin/node."
node="$staging/package/bin/node"
[[ -f "$node" && ! -L "$node" ]] || die "package/bin/node in $tarball is not a regular file."
# 64-bit Mach-O (cf fa ed fe), processor arm64 (0c 00 00 01), file type executable (02).
header="$(od -An -tx1 -N16 "$node" | tr -d ' \n')"
[[ "$header" == cffaedfe0c00000100000000*02000000 ]] ||
  die "package/bin/node in $tarball is not a Mach-O arm64 executable."

app="$staging/app"
mkdir -p "$app/Contents/MacOS" "$app/Contents/Resources"
cp -- "$executable" "$app/Contents/MacOS/qev-desk"
mv -- "$node" "$app/Contents/MacOS/node"
chmod 755 "$app/Contents/MacOS/qev-desk" "$app/Contents/MacOS/node"
cp -- "$icon" "$app/Contents/Resources/icon.icns"
cp -- "$info_plist" "$app/Contents/Info.plist"
printf 'APPL????' > "$app/Contents/PkgInfo"
chmod 644 "$app/Contents/Resources/icon.icns" "$app/Contents/Info.plist" "$app/Contents/PkgInfo"
mv -- "$app" "$output"
