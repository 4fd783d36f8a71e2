#!/usr/bin/env bash
# Builds the Debian package yarnwick_VERSION_ARCH.deb (client, node, man
# pages, help topics, sample ircrc, and the node's systemd units of
# contrib/systemd if there are any) in build-deb/, for the prefix /usr.
#
#   scripts/package.sh [--check]
#
# --check then checks the package with lintian (any error or warning fails
# it; first a copy made faulty on purpose must fail, so that the check is
# known to bite), installs it on this machine (as root, with apt-get, which
# brings in what it depends on) and checks the installed client, where only
# the loopback interface exists (scripts/loopback-only.sh, which runs this
# again with --installed): it starts and names its version, its man page is
# found, the installed sample ircrc's help directory holds the help topics,
# and /help shows them in a session with a local server.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "package check: $*" >&2
  exit 1
}
case "${1:-}" in
  "") check=no ;;
  --check) check=yes ;;
  --installed) check=installed ;;
  *) fail "unknown option $1 (only --check)" ;;
esac
jobs="${JOBS:-5}"

# lintian on a package: its complaints, and failure on any error or warning.
lint() {
  lintian --fail-on error,warning --tag-display-limit 0 "$1"
}

# A copy of the package without its copyright file, which lintian must call
# an error.
lint_refuses_a_faulty_copy() {
  local faulty
  faulty="$(mktemp -d)"
  dpkg-deb -R "$1" "$faulty/tree"
  rm "$faulty/tree/usr/share/doc/yarnwick/copyright"
  sed -i '\|usr/share/doc/yarnwick/copyright|d' "$faulty/tree/DEBIAN/md5sums"
  dpkg-deb --root-owner-group -b "$faulty/tree" "$faulty/yarnwick.deb" >/dev/null
  if lint "$faulty/yarnwick.deb" >"$faulty/lintian.log" 2>&1 ||
    ! grep -q '^E: yarnwick: no-copyright-file' "$faulty/lintian.log"; then
    cat "$faulty/lintian.log" >&2
    rm -rf "$faulty"
    return 1
  fi
  rm -rf "$faulty"
}

if [ "$check" != installed ]; then
  cmake -S . -B build-deb -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build build-deb -j"$jobs" >/dev/null
  rm -f build-deb/yarnwick_*.deb
  (cd build-deb && cpack -G DEB >/dev/null)
  deb="$(ls build-deb/yarnwick_*.deb)"
  echo "package: $deb"
  [ "$check" = yes ] || exit 0

  command -v lintian >/dev/null || fail "lintian is missing (apt-get install lintian)"
  lint_refuses_a_faulty_copy "$deb" || fail "lintian does not refuse a package without its copyright file"
  lint "$deb" || fail "lintian finds fault with $deb"
  export DEBIAN_FRONTEND=noninteractive
  # Installed afresh even when this version is already there (from another
  # build), waiting a while for another installation to end.
  apt-get install --reinstall -y -qq -o DPkg::Lock::Timeout=300 "./$deb" >/dev/null ||
    fail "apt-get cannot install $deb"
  exec scripts/loopback-only.sh "$0" --installed
fi

# What follows checks the installed package (--installed).
for program in /usr/bin/yarnwick /usr/bin/yarnwick-node; do
  [ -x "$program" ] || fail "$program is not installed"
done
version="$(/usr/bin/yarnwick --version)" || fail "yarnwick --version fails"
grep -q '[0-9]' <<<"$version" || fail "yarnwick --version names no version: $version"
echo "installed: $version"
case "$(man -w yarnwick 2>&1)" in
  /usr/share/man/man1/yarnwick.1*) ;;
  *) fail "man -w yarnwick: $(man -w yarnwick 2>&1)" ;;
esac
man -P cat yarnwick 2>/dev/null | grep -q '/usr/share/yarnwick/help' ||
  fail "man yarnwick does not name the installed help topics"

sample=/usr/share/yarnwick/ircrc.sample
help="$(sed -n 7p "$sample" | tr -d '\r')"
[ -f "$help/help.hlp" ] || fail "the help directory of $sample ($help) holds no help.hlp"
[ "$(ls "$help"/*.hlp | wc -l)" -eq "$(ls help/*.hlp | wc -l)" ] ||
  fail "$help holds other topics than help/"

# The node's systemd units, when the tree has them, start the installed node.
for unit in contrib/systemd/*.service contrib/systemd/*.socket; do
  [ -e "$unit" ] || continue
  installed="/usr/lib/systemd/system/$(basename "$unit")"
  [ -f "$installed" ] || fail "$installed is not installed"
  if grep -q '^ExecStart=' "$installed" && ! grep -q '^ExecStart=/usr/bin/' "$installed"; then
    fail "$installed starts no installed program: $(grep '^ExecStart=' "$installed")"
  fi
done

# /help in a session of the installed client, started with the installed
# sample as its ircrc, against a local server: the topics page shows.
work="$(mktemp -d)"
server=""
cleanup() {
  tmux -S "$work/tmux" kill-server 2>/dev/null || true
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
conf="$(scripts/irc-server-config.sh ngircd "$work" "$port")"
/usr/sbin/ngircd -n -f "$conf" >"$work/ngircd.log" 2>&1 &
server=$!
mkdir "$work/session"
cp "$sample" "$work/session/ircrc"
tmux -S "$work/tmux" -f /dev/null new-session -d -x 80 -y 25 \
  "cd '$work/session' && env TERM=xterm-256color LANG=C.UTF-8 IRCNICK=joe \
   YARNWICK_NODE_OPTIONS='--host irc=127.0.0.1:$port' /usr/bin/yarnwick"
screen_shows() {
  for _ in $(seq 150); do
    tmux -S "$work/tmux" capture-pane -p 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
screen_shows "*** End of" || fail "the installed client did not reach the server"
tmux -S "$work/tmux" send-keys -l /help
tmux -S "$work/tmux" send-keys Enter
first_topic_line="$(head -1 help/topics.hlp | tr -d '\r')"
screen_shows "$first_topic_line" || fail "/help does not show the topics: $(tmux -S "$work/tmux" capture-pane -p)"
tmux -S "$work/tmux" send-keys Space Enter M-q
echo "package check: passed"
