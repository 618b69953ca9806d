#!/usr/bin/env bash
# Prints the newest final Xcode release of one major version that a runner
# image holds: "select_xcode.sh [APPLICATIONS_FOLDER] [MAJOR]" (defaults
# /Applications and 26). Runner images name final releases "Xcode_26.5.app"
# (often beside a "Xcode_26.5.0.app" link to it) and prereleases with a suffix
# ("Xcode_26.6_beta_2.app", "Xcode_26.1_Release_Candidate.app"); a build number
# says nothing reliable about that, the name does.
set -euo pipefail

applications="${1:-/Applications}"
major="${2:-26}"

shopt -s nullglob
installed=("$applications"/Xcode*.app)
best=""
best_version=""
for xcode in "${installed[@]}"; do
  name="$(basename "$xcode" .app)"
  version="${name#Xcode_}"
  [[ "$version" =~ ^${major}(\.[0-9]+)*$ ]] || continue
  if [ -z "$best_version" ] ||
    [ "$(printf '%s\n%s\n' "$best_version" "$version" | sort -V | tail -n 1)" != "$best_version" ]; then
    best="$xcode"
    best_version="$version"
  fi
done

if [ -z "$best" ]; then
  echo "No final Xcode ${major} release in ${applications}. Installed:" >&2
  if [ ${#installed[@]} -eq 0 ]; then
    echo "  (none)" >&2
  else
    printf '  %s\n' "${installed[@]##*/}" >&2
  fi
  exit 1
fi
# A link such as Xcode_26.5.0.app names the same release: select what it points at.
if command -v realpath >/dev/null; then best="$(realpath "$best")"; fi
echo "$best"
