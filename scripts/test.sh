#!/usr/bin/env bash
# Installs, checks the C++ formatting, builds and runs every test: unit and
# end-to-end tests (CTest, with the boot page's browser tests among them), the
# unit suite again under the address and undefined-behaviour sanitizers, and a
# short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j 2 --timeout 900

QEV_BUILD_DIR=build-sanitize QEV_BUILD_TYPE=Debug bash scripts/build.sh -DQEV_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j 2 --timeout 900 -L unit

bash scripts/run-fuzz.sh
