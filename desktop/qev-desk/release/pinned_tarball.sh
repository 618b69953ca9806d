# shellcheck shell=bash
# Shared by the scripts that take a pinned npm package (sourced, not run): the
# integrity npm publishes for a tarball, and the check of a tarball against it.

die() {
  printf '%s\n' "$*" >&2
  exit 1
}

# The npm integrity string of a file.
integrity_of() {
  printf 'sha512-%s' "$(openssl dgst -sha512 -binary < "$1" | openssl base64 -A)"
}

# check_pinned_tarball TARBALL WHAT INTEGRITY HOW_TO_FETCH: stops, naming WHAT,
# unless the tarball is there and matches the pinned integrity.
check_pinned_tarball() {
  local tarball="$1" what="$2" integrity="$3" how_to_fetch="$4" found
  [ -f "$tarball" ] || die "$what $tarball is missing. Fetch it with $how_to_fetch."
  found="$(integrity_of "$tarball")" || die "Cannot read $what $tarball."
  [ "$found" = "$integrity" ] ||
    die "$what $tarball does not match its pinned integrity: expected $integrity, found $found. Delete it and fetch it again with $how_to_fetch."
}
