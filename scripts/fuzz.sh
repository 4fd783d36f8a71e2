#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) and runs each for a fixed number of executions,
# all four side by side. Findings are left in build-fuzz/findings/.
#   scripts/fuzz.sh [EXECUTIONS_PER_TARGET]   (default 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-1000000}"
targets=(server_lines command_lines line_editor config_file)

scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DYARNWICK_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/%/_fuzz}" >/dev/null

mkdir -p build-fuzz/findings
pids=()
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  mkdir -p "$work"
  cp -n tests/fuzz/corpus/"$t"/* "$work"/ 2>/dev/null || true
  (cd build-fuzz/findings &&
    ../tests/fuzz/"${t}_fuzz" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=1024 \
      -print_final_stats=1 "../corpus/$t" >"$t.log" 2>&1) &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: $(grep -E '^stat::number_of_executed_units' "build-fuzz/findings/${targets[$i]}.log" | awk '{print $2}') executions, no finding"
  else
    echo "${targets[$i]}: FINDING, see build-fuzz/findings/${targets[$i]}.log"
    status=1
  fi
done
exit "$status"
