#!/usr/bin/env bash
# Signs "KELVO Desk.app" for release (macOS only): the inner Node.js runtime
# first, then the package; with a release identity both carry the hardened
# runtime; notarizes and staples when credentials are given; verifies at the
# end.
#
#   sign_app.sh "path/KELVO Desk.app"
#
# QEV_SIGN_IDENTITY: the "Developer ID Application: Name (TEAMID)" identity in
# the keychain. An installed KELVO Desk replaces itself only with a package
# signed with its own team's Developer ID and notarized, its ticket stapled.
# Without it the package is signed ad hoc: it runs on this Mac, but it carries
# no team, so no installed copy accepts it as an update and Gatekeeper rejects
# it elsewhere.
# Notarization credentials: see notary.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=node_package.sh
source "$here/node_package.sh"
# shellcheck source=notary.sh
source "$here/notary.sh"

[ "$(uname -s)" = Darwin ] || die "sign_app.sh runs on macOS only."
[ $# -eq 1 ] || die "usage: sign_app.sh \"path/KELVO Desk.app\""
app="$1"
[[ -x "$app/Contents/MacOS/qev-desk" && -x "$app/Contents/MacOS/node" ]] ||
  die "$app is not an assembled KELVO Desk.app."

# Both executables must be arm64 code that starts on the oldest macOS the
# package claims.
minimum="$(/usr/libexec/PlistBuddy -c 'Print :LSMinimumSystemVersion' "$app/Contents/Info.plist")"
for binary in "$app/Contents/MacOS/qev-desk" "$app/Contents/MacOS/node"; do
  lipo -archs "$binary" | grep -qw arm64 || die "$binary holds no arm64 code."
  needs="$(otool -l "$binary" | awk '$1 == "minos" { print $2; exit }')"
  [ -n "$needs" ] || die "$binary names no minimum macOS."
  [ "$(printf '%s\n%s\n' "$needs" "$minimum" | sort -V | head -n 1)" = "$needs" ] ||
    die "$binary needs macOS $needs, but the package claims $minimum: configure with -DCMAKE_OSX_DEPLOYMENT_TARGET=$minimum."
done

identity="${QEV_SIGN_IDENTITY:-}"

# A producer's Mac has no Homebrew: a released executable may only link the
# system's libraries (the hardened runtime would refuse others anyway).
# otool's first line names the file itself; awk does the filtering, so the
# pipe holds under pipefail whether or not anything is found.
libraries="$(otool -L "$app/Contents/MacOS/qev-desk")" || die "otool cannot read qev-desk."
foreign="$(awk 'NR > 1 && $1 !~ /^\/usr\/lib\// && $1 !~ /^\/System\/Library\// { print $1 }' \
  <<< "$libraries")"
if [ -n "$foreign" ]; then
  message="qev-desk links libraries outside the system, which a producer's Mac does not have: $(tr '\n' ' ' <<< "$foreign")"
  [ -z "$identity" ] || die "$message"
  echo "sign_app: warning: $message" >&2
fi
if [ -n "$identity" ]; then
  sign=(codesign --force --sign "$identity" --options runtime --timestamp)
else
  echo "sign_app: QEV_SIGN_IDENTITY is not set: signing ad hoc. This package has no team" \
    "identifier, so installed copies will refuse it as an update and other Macs will not open it." >&2
  # No hardened runtime ad hoc: it would refuse any library not signed by
  # the same team, and an ad hoc signature has no team.
  sign=(codesign --force --sign - --timestamp=none)
fi
"${sign[@]}" --entitlements "$here/entitlements/node.plist" "$app/Contents/MacOS/node"
"${sign[@]}" --entitlements "$here/entitlements/app.plist" "$app"
codesign --verify --deep --strict --verbose=2 "$app"
codesign -dv "$app" 2>&1 | grep -E '^(Identifier|TeamIdentifier)='
"$here/check_node.sh" "$app"

notarized=0
if [ -n "$identity" ] && notary_credentials_given; then
  work="$(mktemp -d)"
  trap 'rm -rf -- "$work"' EXIT
  ditto -c -k --keepParent "$app" "$work/KELVO Desk.zip"
  notarize "$work/KELVO Desk.zip"
  xcrun stapler staple "$app"
  xcrun stapler validate "$app"
  notarized=1
elif notary_credentials_given; then
  echo "sign_app: notarization needs a Developer ID signature; skipped for the ad hoc package." >&2
else
  echo "sign_app: no notarization credentials given: the package is not notarized, so" \
    "installed copies will refuse it as an update." >&2
fi

if spctl --assess --type execute --verbose=2 "$app"; then
  echo "sign_app: Gatekeeper accepts $app."
elif [ "$notarized" = 1 ]; then
  die "Gatekeeper rejects the notarized package $app."
else
  echo "sign_app: Gatekeeper rejects $app, as it does every package that is not notarized." >&2
fi
