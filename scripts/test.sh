#!/usr/bin/env bash
# Builds Yarnwick and runs every test: the source checks (scripts/lint.sh:
# formatting and clang-tidy, alongside the builds), unit and scenario tests
# with the fuzz corpora, the dial-up node against real IRC servers, and the
# end-to-end tests in tmux. Then the whole suite runs once more in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), which
# stops at the first finding. Last, the Debian package is built, installed
# and checked (scripts/package.sh --check). JOBS sets how many compilers and
# tests run at once (default: one per processor).
#
# The tests run through scripts/loopback-only.sh, where only the loopback
# interface exists, so that nothing they or their servers send can leave the
# machine; run as another user than root it says that it cannot, and they run
# with the machine's network. Installing, building and the source checks run
# outside it.
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS="${JOBS:-$(nproc)}"

scripts/install-deps.sh
cmake -S . -B build -DYARNWICK_WERROR=ON >/dev/null
lint_log="$PWD/build/lint.log"
scripts/lint.sh build >"$lint_log" 2>&1 &
lint=$!
cmake --build build -j"$JOBS"
scripts/loopback-only.sh ctest --test-dir build --output-on-failure -j"$JOBS" --timeout 300

cmake -S . -B build-asan -DYARNWICK_WERROR=ON -DYARNWICK_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$JOBS"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
scripts/loopback-only.sh ctest --test-dir build-asan --output-on-failure -j"$JOBS" --timeout 600 \
  -L 'unit|node'

# The end-to-end tests run the sanitized client inside tmux, where a report on
# its standard error would vanish with the pane: every report goes to a file
# instead, and any file fails the run.
reports="$PWD/build-asan/sanitizer-reports"
rm -rf "$reports" && mkdir -p "$reports"
ASAN_OPTIONS="$ASAN_OPTIONS:log_exe_name=1:log_path=$reports/asan" \
  UBSAN_OPTIONS="$UBSAN_OPTIONS:log_exe_name=1:log_path=$reports/ubsan" \
  scripts/loopback-only.sh ctest --test-dir build-asan --output-on-failure -j"$JOBS" --timeout 600 \
  -L e2e || status=1
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/*
  status=1
fi

if ! wait "$lint"; then
  cat "$lint_log"
  status=1
fi
scripts/package.sh --check || status=1
exit "${status:-0}"
