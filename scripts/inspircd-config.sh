#!/usr/bin/env bash
# Prints an InspIRCd configuration for a private server on 127.0.0.1:PORT
# that keeps its message of the day and process id in DIRECTORY (the
# message of the day is written there).
#   scripts/inspircd-config.sh PORT DIRECTORY [PING_SECONDS]
set -euo pipefail
port="$1"
dir="$2"
ping="${3:-120}"
echo "Welcome to your local IRC server. Try /join #pc" >"$dir/motd.txt"
chmod 644 "$dir/motd.txt"
cat <<CONF
<server name="irc.yarnwick.local" description="Yarnwick local server" network="Yarnwick">
<admin name="Yarnwick" nick="Yarnwick" email="nobody@localhost">
<bind address="127.0.0.1" port="$port" type="clients">
<connect allow="*" timeout="60" threshold="1000" commandrate="100000" fakelag="off"
         pingfreq="$ping" hardsendq="1048576" softsendq="65536" recvq="65536"
         localmax="100" globalmax="100" useident="no">
<files motd="$dir/motd.txt">
<pid file="$dir/inspircd.pid">
<dns timeout="1">
<options syntaxhints="no">
<performance nouserdns="yes">
CONF
