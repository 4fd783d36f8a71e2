#!/usr/bin/env bash
# Prints an ircrc for the embedded dial-up node: the host "irc" stands for
# the server the node is told about.
#   scripts/make-ircrc.sh HELP_DIRECTORY LOG_DIRECTORY
set -euo pipefail
user="${USER:-$(id -un)}"
printf '%s\r\n' "1.00" "ATDT" "5551234" " irc" "1" "2400" "$1" "$2" "$user" "Yarnwick user" \
  "/help" "/names *" "/who *" "/list" "/log" "/away back soon" "/away" "/query" "/part" "/quit"
