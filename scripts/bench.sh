#!/usr/bin/env bash
# Builds Yarnwick and measures what a session costs, next to irssi and WeeChat
# (not test dependencies). It installs nothing: what is missing is named, and
# it stops.
#   scripts/bench.sh [--lines N] [--big-lines N] [--paced-seconds S] [--idle-seconds S]
#                    [--keys N] [--repeat R] [--only-yarnwick]
#                    [--latency-seconds S] [--slow-seconds S] [--callers 1,16,64,256]
#                    [--figures idle,flood,paced,latency,burst,key,tcp,big]
#   scripts/bench.sh --node-scale [--callers 1,16,64,256,1000] [--paced-seconds S]
#                    (the node with many callers, next to one socat per caller)
set -euo pipefail
cd "$(dirname "$0")/.."
others=(irssi weechat-curses)
for argument in "$@"; do
  [ "$argument" != --only-yarnwick ] || others=()
done
scripts/install-deps.sh --check run tmux "${others[@]}"
# A build of its own, optimised, whatever the test build was configured with.
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" --target yarnwick yarnwick-node bare-relay >/dev/null
if [ "${1:-}" = --node-scale ]; then
  shift
  exec python3 bench/node_scale.py --node build-bench/yarnwick-node "$@"
fi
exec python3 bench/bench.py --client build-bench/yarnwick "$@"
