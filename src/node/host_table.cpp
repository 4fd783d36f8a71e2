/*
 * Turns text into host addresses and decides which of them a caller may reach. Table entries and
 * typed requests pass the same host and port checks, but a typed name found in the table takes its
 * address from there. Nothing here resolves a name or keeps state: hostAllowed compares an address
 * with the table as text.
 */
#include "node/host_table.h"

#include <algorithm>
#include <cctype>

#include "base/ascii_text.h"

namespace yarnwick::node {
namespace {

constexpr std::string_view kIrcPort = "6667";

bool isPort(std::string_view text) {
  // The limit of five digits also keeps std::stoi from throwing on a number too large for int.
  if (text.empty() || text.size() > 5 || !allDigits(text)) return false;
  const int port = std::stoi(std::string(text));
  return port > 0 && port < 65536;
}

// Host lines may be laid out with tabs as well as blanks.
std::string_view trimmed(std::string_view text) {
  return yarnwick::trimmed(text, " \t");
}

bool isHostName(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == ':' ||
           c == '_';
  });
}

}  // namespace

std::optional<std::pair<std::string, HostAddress>> parseHostEntry(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  // The last colon splits off the port, so the host may hold colons itself: "six=::1:6667" gives
  // host "::1" and port "6667".
  const std::size_t colon = entry.rfind(':');
  if (equals == std::string_view::npos || colon == std::string_view::npos || colon < equals) {
    return std::nullopt;
  }
  const std::string_view name = entry.substr(0, equals);
  HostAddress address{std::string(entry.substr(equals + 1, colon - equals - 1)),
                      std::string(entry.substr(colon + 1))};
  if (name.empty() || !isHostName(address.host) || !isPort(address.port)) return std::nullopt;
  return std::make_pair(lowerCase(name), address);
}

TelnetRequest readTelnetRequest(std::string_view line, const HostTable& table) {
  std::string_view rest = trimmed(line);
  if (rest.empty()) return {};
  constexpr std::string_view kTelnet = "telnet";
  if (rest.size() >= kTelnet.size() && lowerCase(rest.substr(0, kTelnet.size())) == kTelnet) {
    rest = trimmed(rest.substr(kTelnet.size()));
  }
  const std::size_t blank = rest.find_first_of(" \t");
  const std::string_view host = rest.substr(0, blank);
  const std::string_view port =
      blank == std::string_view::npos ? kIrcPort : trimmed(rest.substr(blank));
  // A name of digits alone is a port with its host missing; the resolver
  // would make an address of it.
  if (host.empty() || allDigits(host)) return {TelnetRequest::Kind::kNoHost, {}};
  if (!isHostName(host)) return {TelnetRequest::Kind::kBadHost, {}};
  // The table is asked before the port is checked, so for a known name a typed port is ignored,
  // even a malformed one.
  if (const auto entry = table.find(lowerCase(host)); entry != table.end()) {
    return {TelnetRequest::Kind::kHost, entry->second};
  }
  if (!isPort(port)) return {TelnetRequest::Kind::kBadPort, {}};
  return {TelnetRequest::Kind::kHost, {std::string(host), std::string(port)}};
}

bool hostAllowed(const HostAddress& address, const HostTable& table, bool anyHost) {
  if (anyHost) return true;
  // Ports must match digit for digit ("06667" is not "6667"), and an empty table allows nothing.
  return std::any_of(table.begin(), table.end(), [&](const auto& entry) {
    return entry.second.port == address.port &&
           lowerCase(entry.second.host) == lowerCase(address.host);
  });
}

std::string listHosts(const HostTable& table) {
  std::string list;
  // The map's order lists the names sorted; an empty table gives an empty text.
  for (const auto& [name, address] : table) {
    list += name + " " + address.host + ":" + address.port + "\r\n";
  }
  return list;
}

}  // namespace yarnwick::node
