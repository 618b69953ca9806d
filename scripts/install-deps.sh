#!/usr/bin/env bash
# Installs what building, running and testing KELVO Desk needs on Debian 12
# (as root), then the Node packages of package.json.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev nlohmann-json3-dev libcurl4-openssl-dev curl
  libbrotli-dev libssl-dev libpng-dev libjpeg62-turbo-dev libx11-dev libwebkit2gtk-4.1-dev
  libayatana-appindicator3-dev
  libgl1-mesa-dri
  clang-14 clang-format-14 lld-14 llvm-14 llvm libc++-14-dev libc++abi-14-dev googletest
  xvfb xauth imagemagick xdotool x11-utils chromium python3
  surf linux-perf strace iproute2 util-linux
)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
# Node.js may come from another packaging (with npm inside): only ask for
# Debian's when the commands are missing.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Run as root (or with sudo) to install: ${missing[*]}" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ -f package-lock.json ]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi

# The Node.js runtime that travels in the Mac package (pinned, checked).
bash desktop/qev-desk/release/fetch_node.sh
# Darwin's C headers for the cross build of the Mac app (pinned, checked).
bash desktop/qev-desk/tests/macos/darwin/fetch_darwin_libc.sh
