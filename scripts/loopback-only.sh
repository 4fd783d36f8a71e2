#!/usr/bin/env bash
# Runs a command where the only network is the loopback interface: in a
# network namespace of its own (unshare -n) with just "lo" up, so that
# anything the command or its children send beyond 127.0.0.1 fails at once
# ("Network is unreachable") instead of leaving the machine.
#
#   scripts/loopback-only.sh COMMAND [ARGUMENT...]
#
# The command finds in YARNWICK_LOOPBACK_ONLY where it runs: "namespace", or
# "unavailable: WHY" where no namespace can be had (not root, or the system
# refuses one); then it runs with the machine's network, and this says so.
set -euo pipefail
if [ $# -eq 0 ]; then
  sed -n '2,11p' "$0" >&2
  exit 2
fi

why=""
if [ "$(id -u)" -ne 0 ]; then
  why="not run as root"
elif ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
  why="unshare (util-linux) or ip (iproute2) is missing"
elif ! unshare -n true 2>/dev/null; then
  why="the system refuses a network namespace"
fi
if [ -n "$why" ]; then
  echo "loopback-only: $why; running with the machine's network" >&2
  YARNWICK_LOOPBACK_ONLY="unavailable: $why" exec "$@"
fi
# shellcheck disable=SC2016 # expanded by the shell in the namespace
exec unshare -n -- env YARNWICK_LOOPBACK_ONLY=namespace \
  bash -c 'ip link set lo up && exec "$@"' loopback-only "$@"
