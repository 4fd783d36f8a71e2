#!/usr/bin/env bash
# Installs the Debian packages Yarnwick needs: "run" for building and running
# it with a local IRC server, "test" (the default) for every test as well.
# Run as root it installs what is missing; otherwise it names what to install.
#
#   scripts/install-deps.sh [run|test]
#   scripts/install-deps.sh --check run|test [PACKAGE...]
#
# --check installs nothing: it names what is missing of the set and of the
# packages given after it, and fails if anything is (the tools that must not
# touch the package system ask so).
set -euo pipefail
check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
wanted="${1:-test}"
[ $# -eq 0 ] || shift
[ "$check" = yes ] || [ $# -eq 0 ] || {
  sed -n '6,11p' "$0" >&2
  exit 2
}

run_packages=(cmake g++ make libncurses-dev libssl-dev ngircd python3)
test_packages=(libgtest-dev libgmock-dev tmux inspircd ii clang libclang-rt-14-dev picocom socat openssl
  clang-format clang-tidy dpkg-dev man-db libltdl7 libgnutls30 iproute2 util-linux lintian)
# ircd-hybrid conflicts with ngircd as an installed package: the tests unpack
# the downloaded package into the build tree and run it from there.
hybrid_cache=/var/cache/yarnwick

packages=("${run_packages[@]}")
[ "$wanted" = test ] && packages+=("${test_packages[@]}")
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
hybrid_wanted() {
  [ "$wanted" = test ] && ! ls "$hybrid_cache"/ircd-hybrid_*.deb >/dev/null 2>&1
}
[ ${#missing[@]} -eq 0 ] && ! hybrid_wanted && exit 0

if [ "$check" = yes ] || [ "$(id -u)" -ne 0 ]; then
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  fi
  hybrid_wanted && echo "Download ircd-hybrid into $hybrid_cache: sudo $0" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# The IRC servers come as system services; the tests start their own, so
# none is started by this installation (invoke-rc.d asks policy-rc.d, and
# 101 means "not now"). A policy the machine already has is left as it is.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  trap 'rm -f "$policy"' EXIT
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod 755 "$policy"
fi
apt-get update -qq
[ ${#missing[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
if hybrid_wanted; then
  mkdir -p "$hybrid_cache"
  (cd "$hybrid_cache" && chown _apt . 2>/dev/null; apt-get download -qq ircd-hybrid)
fi
