# shellcheck shell=bash
# Shared by fetch_node.sh and assemble_app.sh (sourced, not run): the pinned
# Node.js package and its integrity check.

die() {
  printf '%s\n' "$*" >&2
  exit 1
}

# Reads a pin file into node_package, node_version and node_integrity. The file
# is read as key=value lines, never run.
read_pin() {
  local file="$1" key value
  [ -f "$file" ] || die "The Node.js pin file $file is missing."
  node_package="" node_version="" node_integrity=""
  while IFS='=' read -r key value; do
    case "$key" in
      package) node_package="$value" ;;
      version) node_version="$value" ;;
      integrity) node_integrity="$value" ;;
    esac
  done < "$file"
  [[ "$node_package" =~ ^[a-z0-9][a-z0-9._-]*$ ]] || die "$file names no npm package."
  [[ "$node_version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "$file names no exact version."
  [[ "$node_integrity" =~ ^sha512-[A-Za-z0-9+/]{86}==$ ]] ||
    die "$file holds no sha512 integrity (sha512-<base64>)."
}

# The file name npm pack gives the pinned package's tarball.
node_tarball_name() {
  printf '%s-%s.tgz' "$node_package" "$node_version"
}

# The npm integrity string of a file.
integrity_of() {
  printf 'sha512-%s' "$(openssl dgst -sha512 -binary < "$1" | openssl base64 -A)"
}

# Stops unless the tarball is there and matches the pinned integrity.
check_node_tarball() {
  local tarball="$1" found
  [ -f "$tarball" ] ||
    die "The Node.js package $tarball is missing. Fetch it with scripts/install-deps.sh (or desktop/qev-desk/release/fetch_node.sh)."
  found="$(integrity_of "$tarball")" || die "Cannot read the Node.js package $tarball."
  [ "$found" = "$node_integrity" ] ||
    die "The Node.js package $tarball does not match its pinned integrity: expected $node_integrity, found $found. Delete it and fetch it again with desktop/qev-desk/release/fetch_node.sh."
}
