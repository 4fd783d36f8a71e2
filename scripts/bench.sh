#!/usr/bin/env bash
# Builds Yarnwick and measures what a session costs, next to irssi and WeeChat
# (installed here when missing and run as root; they are not test dependencies).
#   scripts/bench.sh [--lines N] [--big-lines N] [--paced-seconds S] [--idle-seconds S]
#                    [--keys N] [--repeat R] [--only-yarnwick]
#                    [--figures idle,flood,paced,key,tcp,big]
#   scripts/bench.sh --node-scale [--callers 1,16,64,256,1000] [--paced-seconds S]
#                    (the node with many callers, next to one socat per caller)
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
cmake --build build-bench -j"$(nproc)" --target yarnwick bare-relay >/dev/null
if [ "${1:-}" = --node-scale ]; then
  shift
  cmake --build build-bench -j"$(nproc)" --target yarnwick-node >/dev/null
  exec python3 bench/node_scale.py --node build-bench/yarnwick-node "$@"
fi
exec python3 bench/bench.py --client build-bench/yarnwick "$@"
