#!/usr/bin/env bash
# Builds Yarnwick and measures what a session costs, next to irssi.
#   scripts/bench.sh [--lines N] [--keys N] [--skip-irssi]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ "$(id -u)" -eq 0 ] && ! command -v irssi >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq irssi >/dev/null
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target yarnwick >/dev/null
exec python3 bench/bench.py "$@"
