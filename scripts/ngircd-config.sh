#!/usr/bin/env bash
# Prints an ngircd configuration for a private server on 127.0.0.1:PORT.
#   scripts/ngircd-config.sh PORT [PING_TIMEOUT_SECONDS]
set -euo pipefail
cat <<CONF
[Global]
Name = irc.yarnwick.local
Info = Yarnwick local server
AdminInfo1 = Yarnwick
AdminInfo2 = loopback
AdminEMail = nobody@localhost
Listen = 127.0.0.1
Ports = $1
MotdPhrase = Welcome to your local IRC server. Try /join #pc
[Limits]
PingTimeout = ${2:-120}
PongTimeout = 20
MaxNickLength = 9
[Options]
PAM = no
Ident = no
DNS = no
[Channel]
Name = #pc
Topic = Yarnwick chat
CONF
