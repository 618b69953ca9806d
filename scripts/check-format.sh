#!/usr/bin/env bash
# Fails, naming each place, where a C++ or Objective-C++ source of the project
# differs from what clang-format makes of it under .clang-format. The stand-in
# Apple headers keep Apple's own layout and test fixtures are data: neither is
# checked. QEV_CLANG_FORMAT names another clang-format 14.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format="${QEV_CLANG_FORMAT:-clang-format-14}"
mapfile -t sources < <(find desktop bench \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \
  -o -name '*.mm' \) -not -path '*/tools/macos-sdk/*' -not -path '*/fixtures/*' | sort)
if ! "$clang_format" --dry-run --Werror "${sources[@]}"; then
  echo "Unformatted C++ above: run $clang_format -i on those files." >&2
  exit 1
fi
echo "Formatted: ${#sources[@]} C++ sources."
