#pragma once
// The node's options, the same words on its command line and, inside the
// client, in the text the client hands to its embedded node.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/call/node_core.h"

namespace yarnwick::node {

struct ListenAddress {
  std::string address = "127.0.0.1";
  std::string port;
  int inheritedFd = -1;  // a listening socket handed over by systemd
};

// Every read is passed on at once: a channel's lines come further apart
// than a gathering time the user would not notice, so holding them saves
// no wake and only makes them late.
constexpr int kDefaultGather = 0;

struct NodeOptions {
  NodeSettings settings;
  std::optional<std::string> ptyLink;
  std::optional<ListenAddress> listen;
  std::optional<std::string> device;
  int speed = 0;          // 0: the speed the caller set, or the default
  int lines = 8;          // callers served at once on --listen
  int perAddress = 0;     // of those, from one address; 0: half the lines
  int idleSeconds = 120;  // silence before a host is reached, on --listen
  bool telnet = false;    // callers speak telnet (IAC sequences)
  bool quiet = false;     // no call log on standard error
  bool pace = false;      // the line carries bytes at its CONNECT speed
  // Milliseconds a server's lines are gathered while it sends little.
  int gather = kDefaultGather;
  // The file the hosts' passwords are read from.
  std::optional<std::string> secretsFile;
  bool help = false;
};

constexpr int kDefaultLineSpeed = 2400;

// The speed given with --speed, else the fallback.
inline int configuredSpeed(const NodeOptions& options, int fallback = kDefaultLineSpeed) {
  return options.speed > 0 ? options.speed : fallback;
}

// Lines one address may hold: --per-address, else half the lines.
inline int linesPerAddress(const NodeOptions& options) {
  return options.perAddress > 0 ? options.perAddress : std::max(1, options.lines / 2);
}

// The framing decides what the caller can be sent: 7E1 carries ASCII only.
inline LineCharset lineCharset(const NodeOptions& options) {
  return options.settings.modem.sevenBit ? LineCharset::Ascii : LineCharset::CodePage437;
}

// Throws std::invalid_argument naming the offending word.
NodeOptions parseNodeOptions(const std::vector<std::string>& words);
std::vector<std::string> splitOptionWords(std::string_view text);
std::string nodeUsage();

// Reads the secrets file for the host entries that need a secret. Returns
// the first reason an entry has none (naming the file), empty when all
// have theirs; an entry without its secret is refused to callers.
std::string settleSecrets(NodeOptions& options);

}  // namespace yarnwick::node
