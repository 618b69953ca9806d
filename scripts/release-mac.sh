#!/usr/bin/env bash
# The Mac release in one command (on an Apple Silicon Mac with Xcode and the
# Homebrew packages of the README): builds into build-release/, assembles and
# signs "KELVO Desk.app", makes the disk image and prints its SHA-256. With
# QEV_IMAGE_BASE_URL (the https folder the image is published in) it also
# writes the feed document latest.json. Output: build-release/release/.
# Signing and notarization settings: desktop/qev-desk/release/sign_app.sh.
# Extra arguments go to CMake (for example the deployment settings).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(uname -s)" = Darwin ] || { echo "release-mac.sh runs on macOS only." >&2; exit 1; }
release=desktop/qev-desk/release
build="build-release"

bash "$release/fetch_node.sh"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_OSX_DEPLOYMENT_TARGET=14.0 \
  -DOPENSSL_ROOT_DIR="$(brew --prefix openssl@3)" "$@"
cmake --build "$build"
app="$build/mac/KELVO Desk.app"
bash "$release/sign_app.sh" "$app"
bash "$release/make_dmg.sh" "$app" "$build/release"

if [ -n "${QEV_IMAGE_BASE_URL:-}" ]; then
  version="$(defaults read "$PWD/$app/Contents/Info.plist" CFBundleShortVersionString)"
  "$build/tools/make_feed" "$version" "${QEV_IMAGE_BASE_URL%/}/KELVO-Desk_${version}_aarch64.dmg" \
    "$build/release/latest.json"
fi
