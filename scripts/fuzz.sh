#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehavior-
# Sanitizer, libFuzzer) and runs each for a fixed number of executions,
# spread over parallel jobs; all the targets of tests/fuzz/targets.txt run
# side by side. Findings and logs are left in build-fuzz/findings/.
#   scripts/fuzz.sh [EXECUTIONS_PER_TARGET] [JOBS_PER_TARGET]   (default 1000000 1)
# The environment variable JOBS sets how many compilers run at once;
# FUZZ_TARGETS="node_core key_decoder" runs only the targets named. It
# installs nothing: what is missing is named, and it stops.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-1000000}"
jobs="${2:-1}"
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  mapfile -t targets < <(awk '/^[a-z]/ {print $1}' tests/fuzz/targets.txt)
fi

scripts/install-deps.sh --check run clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DYARNWICK_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"${JOBS:-$(nproc)}" --target "${targets[@]/%/_fuzz}" >/dev/null

# File-heavy targets run far faster on a memory file system.
[ -d /dev/shm ] && export TMPDIR=/dev/shm
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  cp -n tests/fuzz/corpus/"$t"/* "build-fuzz/corpus/$t"/ 2>/dev/null || true
  (
    cd "build-fuzz/findings/$t"
    for j in $(seq "$jobs"); do
      ../../tests/fuzz/"${t}_fuzz" -runs=$((runs / jobs)) -max_len=4096 -timeout=10 \
        -rss_limit_mb=1024 -print_final_stats=1 "../../corpus/$t" >"job-$j.log" 2>&1 &
    done
    wait_status=0
    for job in $(jobs -p); do wait "$job" || wait_status=1; done
    exit "$wait_status"
  ) &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then result="no finding"; else result="FINDING, see build-fuzz/findings/$t"; status=1; fi
  total=$(cat "build-fuzz/findings/$t"/job-*.log | awk '/^stat::number_of_executed_units/ {s += $2} END {print s + 0}')
  echo "$t: $total executions, $result"
done
exit "$status"
