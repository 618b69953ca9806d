# shellcheck shell=bash
# Shared by fetch_node.sh and assemble_app.sh (sourced, not run): the pinned
# Node.js package and its integrity check.

# shellcheck source=pinned_tarball.sh
source "$(dirname "${BASH_SOURCE[0]}")/pinned_tarball.sh"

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

# Stops unless the tarball is there and matches the pinned integrity.
check_node_tarball() {
  check_pinned_tarball "$1" "The Node.js package" "$node_integrity" \
    "scripts/install-deps.sh (or desktop/qev-desk/release/fetch_node.sh)"
}
