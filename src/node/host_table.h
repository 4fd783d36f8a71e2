#pragma once
// The terminal server's table of short host names ("irc" for
// 127.0.0.1:16667), and the reading of a caller's telnet request.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick::node {

struct HostAddress {
  std::string host;
  std::string port;
  bool operator==(const HostAddress&) const = default;
};

// Keys are lower case; names are looked up without regard to case.
using HostTable = std::map<std::string, HostAddress>;

// "NAME=ADDR:PORT"; no result when malformed.
std::optional<std::pair<std::string, HostAddress>> parseHostEntry(std::string_view entry);

struct TelnetRequest {
  // kNoHost: "telnet" alone, or with a port only ("telnet 6667").
  enum class Kind { kNothing, kHost, kBadPort, kBadHost, kNoHost } kind = Kind::kNothing;
  HostAddress address;
};

// "telnet irc.example.net 6667", "telnetirc 6667", or a host name alone.
// The port, when missing, is the IRC port; a name in the table stands for
// its address and port.
TelnetRequest readTelnetRequest(std::string_view line, const HostTable& table);

// A node without --any-host reaches only the hosts of its table, by name or
// by their address and port, so that it relays for no one else.
bool hostAllowed(const HostAddress& address, const HostTable& table, bool anyHost);

// The table as the terminal server lists it, one "NAME ADDR:PORT" per line.
std::string listHosts(const HostTable& table);

}  // namespace yarnwick::node
