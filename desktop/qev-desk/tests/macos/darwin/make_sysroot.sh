#!/usr/bin/env bash
# Assembles the macOS SDK the cross build compiles and links against:
#   make_sysroot.sh OUTPUT_FOLDER
# - Darwin's C headers and libSystem's text stub from the pinned toolchain
#   package (darwin-libc.pin), checked against its integrity first;
# - libc++ from Debian's libc++ headers (the compiler finds them itself) and a
#   text stub of what Debian's libc++ and libc++abi export;
# - Apple's frameworks, libobjc, libcompression and libcurl as we declare them
#   (tools/macos-sdk: headers, and text stubs naming what we use);
# - a Homebrew prefix with what the build tools and tests take from Homebrew
#   on a Mac (nlohmann-json, OpenSSL, Brotli): Debian's headers, and stubs of
#   what Debian's libraries export, under Homebrew's install names.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=darwin_libc.sh
source "$here/darwin_libc.sh"
[ $# -eq 1 ] || die "usage: make_sysroot.sh OUTPUT_FOLDER"
output="$1"
sdk="$(cd "$here/../../../tools/macos-sdk" && pwd)"
multiarch="$(gcc -print-multiarch)"
debian_lib="/usr/lib/$multiarch"

read_darwin_libc_pin
tarball="$(darwin_libc_tarball)"
check_darwin_libc_tarball "$tarball"

# The SDK is made again only when what it is made from changes, so that an
# incremental cross build stays incremental.
inputs="$( (
  printf '%s\n' "$libc_integrity"
  dpkg-query -W clang-14 lld-14 libc++-14-dev libc++abi-14-dev libssl-dev libbrotli-dev libcurl4-openssl-dev nlohmann-json3-dev
  find "$here" "$sdk" -type f ! -path '*/fixture/*' -print0 | sort -z | xargs -0 sha256sum
) | sha256sum)"
if [ -f "$output/.inputs" ] && [ "$(cat "$output/.inputs")" = "$inputs" ]; then
  echo "macOS SDK for the cross build up to date: $output"
  exit 0
fi

rm -rf "$output"
mkdir -p "$output"
work="$(mktemp -d "$output/.unpack.XXXXXX")"
tar -xzf "$tarball" -C "$work" package/lib/libc/include/any-macos-any package/lib/libc/darwin/libSystem.tbd ||
  die "$tarball ($libc_package@$libc_version) holds no Darwin C headers."
mkdir -p "$output/usr/lib"
mv "$work/package/lib/libc/include/any-macos-any" "$output/usr/include"
mv "$work/package/lib/libc/darwin/libSystem.tbd" "$output/usr/lib/libSystem.tbd"
rm -rf "$work"

# The Mac build uses Xcode 26's SDK, and our framework declarations are that
# SDK's; the C headers come from an older one. The SDK says it is 26.0, as the
# real one does, so that code guarded for the macOS 26 SDK compiles here too.
versions="$output/usr/include/AvailabilityVersions.h"
internal="$output/usr/include/AvailabilityInternal.h"
grep -q '__MAC_OS_X_VERSION_MAX_ALLOWED __MAC_15_1$' "$internal" ||
  die "$libc_package@$libc_version: $internal does not have the SDK version this script raises."
sed -i 's/__MAC_OS_X_VERSION_MAX_ALLOWED __MAC_15_1$/__MAC_OS_X_VERSION_MAX_ALLOWED __MAC_26_0/' "$internal"
grep -q '^#define __MAC_26_0 ' "$versions" || sed -i 's/^\(#define __MAC_15_1 .*\)$/\1\n#define __MAC_26_0 260000/' "$versions"
grep -q '^#define __MAC_26_0 ' "$versions" || die "$versions: could not add macOS 26.0."
cat > "$output/SDKSettings.json" <<'JSON'
{"CanonicalName": "macosx26.0", "DisplayName": "macOS 26.0", "Version": "26.0", "MaximumDeploymentTarget": "26.0.99"}
JSON

# text_stub INSTALL_NAME OUTPUT LIBRARY...: a text stub exporting every symbol
# the ELF libraries define, under Mach-O's leading underscore.
text_stub() {
  local install_name="$1" stub="$2" symbols
  shift 2
  for library in "$@"; do
    [ -f "$library" ] || die "$library is missing (scripts/install-deps.sh installs it)."
  done
  symbols="$(llvm-nm -D --defined-only --format=just-symbols "$@" | sed 's/@.*//' | sort -u |
    sed "s/.*/'_&'/" | paste -sd ',' -)"
  mkdir -p "$(dirname "$stub")"
  printf -- "--- !tapi-tbd\ntbd-version: 4\ntargets: [ arm64-macos ]\ninstall-name: '%s'\nexports:\n  - targets: [ arm64-macos ]\n    symbols: [ %s ]\n...\n" \
    "$install_name" "$symbols" > "$stub"
}

text_stub /usr/lib/libc++.1.dylib "$output/usr/lib/libc++.tbd" \
  /usr/lib/llvm-14/lib/libc++.so.1 /usr/lib/llvm-14/lib/libc++abi.so.1

# The compiler's builtins, which Debian packages for Linux only.
mkdir -p "$output/usr/lib/darwin"
clang-14 --target=arm64-apple-macos14 -isysroot "$output" -c "$here/builtins_standin.c" \
  -o "$output/usr/lib/darwin/builtins_standin.o"
llvm-ar-14 rcs "$output/usr/lib/darwin/libclang_rt.osx.a" "$output/usr/lib/darwin/builtins_standin.o"

# The system libraries and frameworks we declare ourselves.
for stub in "$sdk"/stubs/lib*.tbd; do
  cp "$stub" "$output/usr/lib/"
done
cp "$sdk/compression.h" "$output/usr/include/compression.h"
ln -s "/usr/include/$multiarch/curl" "$output/usr/include/curl"
frameworks="$output/System/Library/Frameworks"
for stub in "$sdk"/stubs/[A-Z]*.tbd; do
  name="$(basename "$stub" .tbd)"
  [ -d "$sdk/$name" ] || die "$stub has no headers in $sdk/$name."
  mkdir -p "$frameworks/$name.framework"
  ln -s "$sdk/$name" "$frameworks/$name.framework/Headers"
  cp "$stub" "$frameworks/$name.framework/$name.tbd"
done

# The Homebrew prefix.
brew="$output/opt/homebrew"
mkdir -p "$brew/include" "$brew/share/cmake" "$brew/lib/pkgconfig"
ln -s /usr/include/nlohmann "$brew/include/nlohmann"
ln -s /usr/share/cmake/nlohmann_json "$brew/share/cmake/nlohmann_json"
openssl="$brew/opt/openssl@3"
mkdir -p "$openssl/include/openssl"
ln -s /usr/include/openssl/* "/usr/include/$multiarch/openssl/"* "$openssl/include/openssl/"
text_stub /opt/homebrew/opt/openssl@3/lib/libcrypto.3.dylib "$openssl/lib/libcrypto.tbd" "$debian_lib/libcrypto.so.3"
text_stub /opt/homebrew/opt/openssl@3/lib/libssl.3.dylib "$openssl/lib/libssl.tbd" "$debian_lib/libssl.so.3"
ln -s /usr/include/brotli "$brew/include/brotli"
for part in common dec enc; do
  text_stub "/opt/homebrew/opt/brotli/lib/libbrotli$part.1.dylib" "$brew/lib/libbrotli$part.tbd" \
    "$debian_lib/libbrotli$part.so.1"
  requires=""
  [ "$part" = common ] || requires="Requires.private: libbrotlicommon"
  cat > "$brew/lib/pkgconfig/libbrotli$part.pc" <<PC
prefix=/opt/homebrew
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libbrotli$part
Description: Brotli $part library
Version: 1.0.9
Libs: -L\${libdir} -lbrotli$part
$requires
Cflags: -I\${includedir}
PC
done
printf '%s\n' "$inputs" > "$output/.inputs"
echo "macOS SDK for the cross build ready: $output"
