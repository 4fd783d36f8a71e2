#!/usr/bin/env bash
# Builds Yarnwick and starts it in this terminal on its embedded dial-up
# node. By default the node connects to a local IRC server (ngircd) started
# for this session on a free loopback port; --server HOST[:PORT] connects to
# a server you name instead, with --tls over TLS (port 6697 unless given)
# and with --sasl a SASL login whose password is asked for here and kept
# only for the session. A server whose certificate the system does not
# trust (a self-signed one) is trusted with --fingerprint HEX, its SHA-256
# fingerprint (openssl x509 -noout -fingerprint -sha256), or --cafile PATH,
# the CA certificates to check it against; both imply --tls. With --pace the
# line carries bytes at the speed in ircrc, 240 characters a second at
# 2400 bit/s, as a real line did. Everything started here is stopped when
# the client ends. YARNWICK_BUILD_DIR names the build tree (build/ unless set).
#
#   scripts/run.sh [--nick NICKNAME] [--pace] [--server HOST[:PORT] [--tls]
#                  [--fingerprint HEX | --cafile PATH] [--sasl ACCOUNT]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

nick="${IRCNICK:-${USER:-$(id -un)}}"
server=""
tls=""
trust=""
sasl=""
pace=""
while [ $# -gt 0 ]; do
  case "$1" in
    --nick) nick="$2"; shift 2 ;;
    --server) server="$2"; shift 2 ;;
    --tls) tls=yes; shift ;;
    --fingerprint) trust=",fingerprint=$2"; tls=yes; shift 2 ;;
    --cafile) trust=",cafile=$(realpath -m -- "$2")"; tls=yes; shift 2 ;;
    --sasl) sasl="$2"; shift 2 ;;
    --pace) pace=" --pace"; shift ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
if [ -z "$server" ] && [ -n "$tls$sasl" ]; then
  echo "--tls, --fingerprint, --cafile and --sasl go with --server" >&2
  exit 2
fi
# The node's options are words, and a host entry's flags are separated by
# commas: neither may be part of a value.
case "$trust" in *[[:space:]]* | ,*,*)
  echo "a fingerprint or CA file path may hold no blank and no comma" >&2
  exit 2 ;;
esac

build="${YARNWICK_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh" run
echo "Building Yarnwick in $build ..."
# A tree configured before is brought up to date by the build itself.
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target yarnwick

work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "$server" ]; then
  port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  conf="$("$root/scripts/irc-server-config.sh" ngircd "$work" "$port" --channel '#pc' \
    --motd "Welcome to your local IRC server. Try /join #pc")"
  /usr/sbin/ngircd -n -f "$conf" >"$work/ngircd.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  server="127.0.0.1:$port"
  echo "Private IRC server (ngircd) on 127.0.0.1:$port, for a second client too"
fi
if [ -n "$tls" ]; then default_port=6697; else default_port=6667; fi
case "$server" in *:*) ;; *) server="$server:$default_port" ;; esac

# The node's host entry for the server; a SASL password goes into a secrets
# file of this session only, readable by you alone, never onto a command line.
entry="irc=$server"
[ -z "$tls" ] || entry="$entry,tls$trust"
node_options=""
if [ -n "$sasl" ]; then
  read -rsp "SASL password for $sasl: " password </dev/tty
  echo
  (umask 077 && printf 'irc sasl %s\n' "$password" >"$work/secrets")
  unset password
  entry="$entry,sasl=$sasl"
  node_options=" --secrets $work/secrets"
fi
node_options="--host $entry$node_options$pace"

# The session directory holds the generated ircrc and the log IRC.LOG.
session="${XDG_STATE_HOME:-$HOME/.local/state}/yarnwick"
mkdir -p "$session"
"$root/scripts/make-ircrc.sh" "$root/help" "$session" >"$session/ircrc"
echo "Connecting to $server${tls:+ over TLS} as $nick"
echo "Session directory (ircrc, IRC.LOG): $session"
cd "$session"
set +e
YARNWICK_NODE_OPTIONS="$node_options" IRCNICK="$nick" "$build/yarnwick"
status=$?
set -e
exit "$status"
