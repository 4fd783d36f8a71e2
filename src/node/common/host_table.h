#pragma once
// The terminal server's table of short host names ("irc" for
// 127.0.0.1:16667) with how each is reached (TLS, a login), and the reading
// of a caller's telnet request.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace yarnwick::node {

// How the node secures its connection to the server.
struct TlsSettings {
  bool enabled = false;
  bool verify = true;       // chain and host name; off with tls-insecure
  std::string fingerprint;  // SHA-256 of the server's certificate, lower-case hex, no colons
  std::string caFile;       // trusted in place of the system's CA store when set
  std::string certFile;     // the node's own certificate and its key (PEM), shown when asked
  bool operator==(const TlsSettings&) const = default;
};

// What the gateway tells the server before the caller's registration. The
// secrets come from the node's secrets file, never from an option.
struct LoginSettings {
  std::string saslAccount;      // SASL PLAIN as this account; empty: none
  bool saslExternal = false;    // SASL EXTERNAL: the server knows the node by its certificate
  bool serverPassword = false;  // PASS before registration
  std::string saslSecret;
  std::string passSecret;
  std::string unavailable;  // why the secrets could not be had; the host is refused
  bool sasl() const { return !saslAccount.empty() || saslExternal; }
  bool needsSecrets() const { return !saslAccount.empty() || serverPassword; }
  bool needed() const { return sasl() || serverPassword; }
  bool operator==(const LoginSettings&) const = default;
};

struct HostAddress {
  HostAddress() = default;
  HostAddress(std::string hostName, std::string portNumber)
      : host(std::move(hostName)), port(std::move(portNumber)) {}

  std::string host;
  std::string port;
  TlsSettings tls;
  LoginSettings login;
  bool operator==(const HostAddress&) const = default;
};

// Keys are lower case; names are looked up without regard to case.
using HostTable = std::map<std::string, HostAddress>;

// "NAME=ADDR:PORT[,tls][,tls-insecure][,fingerprint=HEX][,cafile=PATH]
// [,cert=PATH][,sasl=ACCOUNT|,sasl-external][,pass]"; no result when
// malformed.
std::optional<std::pair<std::string, HostAddress>> parseHostEntry(std::string_view entry);

struct TelnetRequest {
  // kNoHost: "telnet" alone, or with a port only ("telnet 6667").
  enum class Kind { Nothing, Host, BadPort, BadHost, NoHost } kind = Kind::Nothing;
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
