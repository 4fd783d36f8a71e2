#!/usr/bin/env bash
# Builds Yarnwick and runs every test: unit and scenario tests, the dial-up
# node against real IRC servers, and the end-to-end tests in tmux.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DYARNWICK_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
