#!/usr/bin/env bash
# Builds Yarnwick and runs every test: unit and scenario tests, the dial-up
# node against real IRC servers, and the end-to-end tests in tmux. Then the
# whole suite runs once more in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan), which stops at the first finding.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DYARNWICK_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

cmake -S . -B build-asan -DYARNWICK_WERROR=ON -DYARNWICK_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 600 -L 'unit|node'

# The end-to-end tests run the sanitized client inside tmux, where a report on
# its standard error would vanish with the pane: every report goes to a file
# instead, and any file fails the run.
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
ASAN_OPTIONS="$ASAN_OPTIONS:log_exe_name=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="$UBSAN_OPTIONS:log_exe_name=1:log_path=$reports/ubsan" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 600 -L e2e || status=1
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/*
  status=1
fi
exit "${status:-0}"
