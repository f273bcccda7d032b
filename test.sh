#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: the plain build
# runs all of them (unit tests and the tests that start real services), the
# AddressSanitizer + UndefinedBehaviorSanitizer build runs the unit tests.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
trackmill_ensure_packages $TRACKMILL_BUILD_PACKAGES $TRACKMILL_TEST_PACKAGES

# The include order of the house (tools/check-includes.sh).
tools/check-includes.sh

jobs=$(nproc)
cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain -j"$jobs"
ctest --test-dir build/plain --output-on-failure -j"$jobs"

cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTRACKMILL_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/sanitize --output-on-failure -j"$jobs" -L unit
