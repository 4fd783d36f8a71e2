#!/usr/bin/env bash
# Installs the Debian packages that building and testing Yarnwick need.
# Run as root it installs what is missing; otherwise it names what to install.
set -euo pipefail

packages=(cmake g++ make libncurses-dev libgtest-dev libgmock-dev tmux ngircd inspircd ii
  clang libclang-rt-14-dev)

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
apt-get install -y -qq --no-install-recommends "${missing[@]}"
