#!/usr/bin/env bash
# Makes the disk image the feed update installs from: "KELVO-Desk_<version>_aarch64.dmg"
# (the version from the package's Info.plist) holding "KELVO Desk.app" and a
# link to /Applications, compressed (UDZO), signed when an identity is given,
# notarized and stapled when credentials are given too, and prints its SHA-256.
# The image is made aside and moved into OUTPUT_FOLDER only when complete.
#
#   make_dmg.sh "path/KELVO Desk.app" OUTPUT_FOLDER
#
# QEV_SIGN_IDENTITY and the notarization credentials: see sign_app.sh, notary.sh.
# QEV_TOOL_HDIUTIL, QEV_TOOL_CODESIGN, QEV_TOOL_DEFAULTS, QEV_TOOL_DITTO: the
# tools, /usr/bin's by default; a Linux build's tests point them at the
# stand-ins in tools/macos.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=node_package.sh
source "$here/node_package.sh"
# shellcheck source=notary.sh
source "$here/notary.sh"

hdiutil="${QEV_TOOL_HDIUTIL:-/usr/bin/hdiutil}"
codesign="${QEV_TOOL_CODESIGN:-/usr/bin/codesign}"
defaults="${QEV_TOOL_DEFAULTS:-/usr/bin/defaults}"
ditto="${QEV_TOOL_DITTO:-/usr/bin/ditto}"

[ $# -eq 2 ] || die "usage: make_dmg.sh \"path/KELVO Desk.app\" OUTPUT_FOLDER"
app="$(cd "$1" && pwd)" || die "$1 does not exist."
out="$2"
[ "$(basename -- "$app")" = "KELVO Desk.app" ] || die "$app is not KELVO Desk.app."
mkdir -p -- "$out"
out="$(cd "$out" && pwd)"

version="$("$defaults" read "$app/Contents/Info.plist" CFBundleShortVersionString)" ||
  die "Cannot read the version of $app."
[[ "$version" =~ ^[0-9]+(\.[0-9]+)*$ ]] || die "$app has no release version (found \"$version\")."
name="KELVO-Desk_${version}_aarch64.dmg"
rm -f -- "$out/$name"

# The updater refuses a package whose signature does not hold: so does the release.
"$codesign" --verify --deep --strict "$app" || die "$app is not validly signed; run sign_app.sh first."

staging="$(mktemp -d "$out/.dmg.XXXXXX")"
trap 'rm -rf -- "$staging"' EXIT
volume="$staging/KELVO Desk"
mkdir -- "$volume"
"$ditto" "$app" "$volume/KELVO Desk.app"
ln -s /Applications "$volume/Applications"
# hdiutil create now and then fails with "Resource busy" while the system
# still holds the freshly copied folder: try again a few times.
attempt=1
until errors="$("$hdiutil" create -volname "KELVO Desk" -srcfolder "$volume" -fs HFS+ \
  -format UDZO -ov -quiet "$staging/$name" 2>&1 > /dev/null)"; do
  if [[ "$errors" != *"Resource busy"* ]] || [ "$attempt" -ge 4 ]; then
    printf '%s\n' "$errors" >&2
    die "hdiutil cannot create the disk image."
  fi
  echo "make_dmg: hdiutil create: resource busy, trying again ($attempt)." >&2
  sleep $((attempt * 2))
  attempt=$((attempt + 1))
done

identity="${QEV_SIGN_IDENTITY:-}"
if [ -n "$identity" ]; then
  "$codesign" --force --sign "$identity" --timestamp "$staging/$name"
  "$codesign" --verify --strict "$staging/$name"
  if notary_credentials_given; then
    notarize "$staging/$name"
    xcrun stapler staple "$staging/$name"
  else
    echo "make_dmg: no notarization credentials given: the image is not notarized." >&2
  fi
else
  echo "make_dmg: QEV_SIGN_IDENTITY is not set: the image is not signed." >&2
fi

mv -f -- "$staging/$name" "$out/$name"
echo "$out/$name"
echo "SHA-256 $(shasum -a 256 "$out/$name" | cut -d ' ' -f 1)"
