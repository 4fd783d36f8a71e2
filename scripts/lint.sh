#!/usr/bin/env bash
# Checks the C++ sources: clang-format (every file under src/, tests/ and
# bench/ must be formatted already) and clang-tidy with the checks of
# .clang-tidy, which find faults; any finding fails the run.
#
#   scripts/lint.sh [--fix] [BUILD_DIRECTORY]   (default build)
#
# --fix formats the files in place and skips clang-tidy. clang-tidy reads the
# compile commands of the build directory, which is configured if needed,
# and runs on as many files at once as JOBS says (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."

fix=no
if [ "${1:-}" = --fix ]; then
  fix=yes
  shift
fi
build="${1:-build}"
jobs="${JOBS:-5}"

mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' \
  'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [ "$fix" = yes ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

status=0
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "lint: files not formatted; scripts/lint.sh --fix formats them" >&2
  status=1
fi

[ -f "$build/compile_commands.json" ] || cmake -S . -B "$build" >/dev/null
# The files the build compiles, each once; headers are checked through them.
mapfile -t units < <(sed -n 's|^ *"file": "'"$PWD"'/\(.*\)",*$|\1|p' \
  "$build/compile_commands.json" | sort -u)
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! printf '%s\n' "${units[@]}" |
  # The build may carry GCC's own warning flags, which clang does not know.
  xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option \
    >"$report" 2>/dev/null; then
  status=1
fi
# A header's findings come once for every file that includes it: each
# finding is shown once, with the lines that follow it.
if grep -q ': error: ' "$report"; then
  awk '/: (error|warning|note): / { shown = /: error: / && !seen[$0]++ } shown' "$report"
  echo "lint: clang-tidy findings above" >&2
  status=1
fi
exit "$status"
