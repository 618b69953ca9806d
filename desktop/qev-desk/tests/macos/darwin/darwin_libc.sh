# shellcheck shell=bash
# Shared by fetch_darwin_libc.sh and make_sysroot.sh (sourced, not run): the
# pinned package that carries Darwin's C headers, and its integrity check.

# shellcheck source=../../../release/pinned_tarball.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../../release/pinned_tarball.sh"

# Reads the pin file beside this script into libc_package, libc_version and
# libc_integrity; the file is read as key=value lines, never run.
read_darwin_libc_pin() {
  local file key value
  file="$(dirname "${BASH_SOURCE[0]}")/darwin-libc.pin"
  [ -f "$file" ] || die "The Darwin C library pin file $file is missing."
  libc_package="" libc_version="" libc_integrity=""
  while IFS='=' read -r key value; do
    case "$key" in
      package) libc_package="$value" ;;
      version) libc_version="$value" ;;
      integrity) libc_integrity="$value" ;;
    esac
  done < "$file"
  [[ "$libc_package" =~ ^@?[a-z0-9][a-z0-9._/-]*$ ]] || die "$file names no npm package."
  [[ "$libc_version" =~ ^[0-9]+\.[0-9]+\.[0-9]+(-[0-9A-Za-z.]+)?$ ]] || die "$file names no exact version."
  [[ "$libc_integrity" =~ ^sha512-[A-Za-z0-9+/]{86}==$ ]] ||
    die "$file holds no sha512 integrity (sha512-<base64>)."
}

# Where the pinned tarball is kept: the user's cache folder, shared by every
# checkout on the machine.
darwin_libc_tarball() {
  local name="${libc_package#@}"
  printf '%s/kelvo-desk/%s-%s.tgz' "${XDG_CACHE_HOME:-$HOME/.cache}" "${name//\//-}" "$libc_version"
}

# Stops unless the tarball is there and matches the pinned integrity.
check_darwin_libc_tarball() {
  check_pinned_tarball "$1" "The Darwin C library package $libc_package@$libc_version" \
    "$libc_integrity" "scripts/install-deps.sh"
}
