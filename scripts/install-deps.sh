#!/usr/bin/env bash
# Installs the Debian packages Yarnwick needs: "run" for building and running
# it with a local IRC server, "test" (the default) for every test as well.
# Run as root it installs what is missing; otherwise it names what to install.
set -euo pipefail

run_packages=(cmake g++ make libncurses-dev libssl-dev ngircd)
test_packages=(libgtest-dev libgmock-dev tmux inspircd ii clang libclang-rt-14-dev picocom socat openssl)

packages=("${run_packages[@]}")
[ "${1:-test}" = test ] && packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# The packaged servers must not keep running as system services.
for service in ngircd inspircd; do
  command -v "$service" >/dev/null && pkill -x "$service" 2>/dev/null || true
done
