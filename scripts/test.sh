#!/usr/bin/env bash
# Builds Yarnwick and runs every test: unit and scenario tests, the dial-up
# node against real IRC servers, and the end-to-end tests in tmux. Then the
# unit, scenario and node tests run once more in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), which stops
# at the first finding.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DYARNWICK_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300

cmake -S . -B build-asan -DYARNWICK_WERROR=ON -DYARNWICK_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$(nproc)" --target yarnwick_tests yarnwick_node_tests
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 600 -L 'unit|node'
