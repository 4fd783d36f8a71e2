#!/usr/bin/env bash
# Writes the configuration of a private IRC server on 127.0.0.1:PORT into
# DIRECTORY (server.conf, and the message of the day in motd.txt; the server
# keeps its process id there too) and prints the configuration's path. The
# one place where the servers of scripts/run.sh, the benchmarks and the tests
# are configured.
#
#   scripts/irc-server-config.sh KIND DIRECTORY PORT [OPTION...]
#
# KIND is ngircd, inspircd or hybrid (ircd-hybrid, which also waits for the
# token of a PING it sends before registration). Options:
#   --ping SECONDS      idle time before the server pings a client (120)
#   --pong SECONDS      how long ngircd waits for the answer (20)
#   --nick-length N     longest nickname (the server's own default if not given)
#   --channel NAME      a channel that always exists, with a topic (ngircd only)
#   --motd TEXT         the message of the day
#   --tls-cert FILE     take only TLS on PORT, showing this certificate (PEM);
#                       InspIRCd asks clients for theirs and shows its
#                       fingerprint in WHOIS
#   --tls-key FILE      the certificate's private key (PEM)
#   --password TEXT     the server password clients must give with PASS
#   --operator NAME:PASSWORD   an IRC operator who may use KILL
set -euo pipefail

usage() {
  sed -n '2,22p' "$0" >&2
  exit 2
}
[ $# -ge 3 ] || usage
kind="$1"
dir="$2"
port="$3"
shift 3

# Tests compare what the server says about itself with these two.
name="irc.yarnwick.local"
description="Yarnwick local server"
ping=120
pong=20
nick_length=""
channel=""
motd="Welcome to your local IRC server."
tls_cert=""
tls_key=""
password=""
operator=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case "$1" in
    --ping) ping="$2" ;;
    --pong) pong="$2" ;;
    --nick-length) nick_length="$2" ;;
    --channel) channel="$2" ;;
    --motd) motd="$2" ;;
    --operator) operator="$2" ;;
    --tls-cert) tls_cert="$2" ;;
    --tls-key) tls_key="$2" ;;
    --password) password="$2" ;;
    *) usage ;;
  esac
  shift 2
done
if { [ -n "$tls_cert" ] && [ -z "$tls_key" ]; } || { [ -z "$tls_cert" ] && [ -n "$tls_key" ]; }; then
  usage
fi
# With TLS the port takes TLS only; a plain one is not opened.
plain_port="$port"
[ -z "$tls_cert" ] || plain_port=""

# The servers read their files after dropping to their own user.
chmod 755 "$dir"
echo "$motd" >"$dir/motd.txt"
chmod 644 "$dir/motd.txt"
conf="$dir/server.conf"

ngircd_config() {
  cat <<CONF
[Global]
Name = $name
Info = $description
AdminInfo1 = Yarnwick
AdminInfo2 = loopback
AdminEMail = nobody@localhost
Listen = 127.0.0.1
Ports = $plain_port
MotdFile = $dir/motd.txt
Password = $password
[Limits]
PingTimeout = $ping
PongTimeout = $pong
MaxConnectionsIP = 0
CONF
  [ -z "$nick_length" ] || echo "MaxNickLength = $nick_length"
  cat <<CONF
[Options]
PAM = no
Ident = no
DNS = no
CONF
  [ -z "$channel" ] || printf '[Channel]\nName = %s\nTopic = Yarnwick chat\n' "$channel"
  [ -z "$tls_cert" ] || printf '[SSL]\nCertFile = %s\nKeyFile = %s\nPorts = %s\n' \
    "$tls_cert" "$tls_key" "$port"
  [ -z "$operator" ] || printf '[Operator]\nName = %s\nPassword = %s\n' "${operator%%:*}" "${operator#*:}"
}

inspircd_config() {
  if [ -n "$channel" ]; then
    echo "inspircd: --channel is not supported" >&2
    exit 2
  fi
  tls_profile=""
  connect_password=""
  [ -z "$password" ] || connect_password=" password=\"$password\""
  if [ -n "$tls_cert" ]; then
    tls_profile=' sslprofile="tls"'
    cat <<CONF
<module name="ssl_gnutls">
<module name="sslinfo">
<sslprofile name="tls" provider="gnutls" certfile="$tls_cert" keyfile="$tls_key"
            hash="sha256" requestclientcert="yes">
CONF
  fi
  cat <<CONF
<server name="$name" description="$description" network="Yarnwick">
<admin name="Yarnwick" nick="Yarnwick" email="nobody@localhost">
<bind address="127.0.0.1" port="$port" type="clients"$tls_profile>
<connect allow="*" timeout="60" threshold="1000" commandrate="100000" fakelag="off"
         pingfreq="$ping" hardsendq="1048576" softsendq="65536" recvq="65536"
         localmax="100" globalmax="100" useident="no"$connect_password>
<files motd="$dir/motd.txt">
<pid file="$dir/inspircd.pid">
<dns server="127.0.0.1" timeout="1">
<options syntaxhints="no">
<performance nouserdns="yes">
CONF
  [ -z "$nick_length" ] || echo "<limits maxnick=\"$nick_length\">"
  [ -z "$operator" ] || printf '%s\n%s\n<oper name="%s" password="%s" host="*@*" type="Killer">\n' \
    '<class name="Kill" commands="KILL">' '<type name="Killer" classes="Kill">' \
    "${operator%%:*}" "${operator#*:}"
}

# ircd-hybrid finds its modules in "modules" of the directory it runs in.
hybrid_config() {
  if [ -n "$channel" ]; then
    echo "hybrid: --channel is not supported" >&2
    exit 2
  fi
  cat <<CONF
serverinfo {
	name = "$name";
	description = "$description";
	network_name = "Yarnwick";
	network_description = "Yarnwick";
	hub = no;
CONF
  [ -z "$nick_length" ] || printf '\tmax_nick_length = %s;\n' "$nick_length"
  cat <<CONF
};
admin { name = "Yarnwick"; description = "loopback"; email = "<nobody@localhost>"; };
class {
	name = "users";
	ping_time = $ping seconds;
	number_per_ip_local = 100;
	number_per_ip_global = 100;
	max_number = 100;
	sendq = 1 megabyte;
	recvq = 65536 bytes;
};
listen { host = "127.0.0.1"; port = $port; };
auth { user = "*@*"; class = "users"; flags = exceed_limit, can_flood; };
general {
	disable_auth = yes;
	ping_cookie = yes;
	throttle_count = 0;
	throttle_time = 0 seconds;
	anti_nick_flood = no;
	anti_spam_exit_message_time = 0 seconds;
	invisible_on_connect = no;
};
motd { mask = "*"; file = "$dir/motd.txt"; };
CONF
  [ -z "$operator" ] || printf 'operator { name = "%s"; user = "*@*"; password = "%s"; encrypted = no; class = "users"; flags = kill; };\n' \
    "${operator%%:*}" "${operator#*:}"
  cat <<CONF
log {
	use_logging = yes;
	file { type = user; name = "$dir/users.log"; size = unlimited; };
	file { type = debug; name = "$dir/debug.log"; size = unlimited; };
};
CONF
}

case "$kind" in
  ngircd) ngircd_config >"$conf" ;;
  inspircd) inspircd_config >"$conf" ;;
  hybrid) hybrid_config >"$conf" ;;
  *) usage ;;
esac
chmod 644 "$conf"
echo "$conf"
