#!/usr/bin/env bash
# Builds Yarnwick and measures what a session costs, next to irssi and WeeChat
# (installed here when missing and run as root; they are not test dependencies).
#   scripts/bench.sh [--lines N] [--big-lines N] [--paced-seconds S] [--idle-seconds S]
#                    [--keys N] [--repeat R] [--only-yarnwick]
#                    [--latency-seconds S] [--slow-seconds S] [--callers 1,16,64,256]
#                    [--figures idle,flood,paced,latency,burst,key,tcp,big]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
missing=()
command -v irssi >/dev/null || missing+=(irssi)
command -v weechat >/dev/null || missing+=(weechat-curses)
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# A build of its own, optimised, whatever the test build was configured with.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target yarnwick yarnwick-node bare-relay >/dev/null
exec python3 bench/bench.py --client build-bench/yarnwick "$@"
