#include "node/common/host_table.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "base/ascii_text.h"

namespace yarnwick::node {
namespace {

constexpr std::string_view kIrcPort = "6667";

bool isPort(std::string_view text) {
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

// "AB:CD:..." or "abcd...": 64 hex digits, colons between pairs allowed.
std::optional<std::string> sha256Hex(std::string_view text) {
  std::string hex;
  for (char c : text) {
    if (c == ':') continue;
    if (std::isxdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
    hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (hex.size() != 64) return std::nullopt;
  return hex;
}

// One flag of a host entry behind its address; false when it is unknown or
// its value is malformed.
struct EntryFlag {
  std::string_view word;
  bool takesValue;
  bool (*apply)(HostAddress&, std::string_view value);
};

constexpr std::array kEntryFlags{
    EntryFlag{"tls", false, [](HostAddress& a, std::string_view) { return a.tls.enabled = true; }},
    EntryFlag{"tls-insecure", false,
              [](HostAddress& a, std::string_view) {
                a.tls.verify = false;
                return a.tls.enabled = true;
              }},
    EntryFlag{"fingerprint", true,
              [](HostAddress& a, std::string_view v) {
                const auto hex = sha256Hex(v);
                if (hex) a.tls.fingerprint = *hex;
                return a.tls.enabled = hex.has_value();
              }},
    EntryFlag{"cafile", true,
              [](HostAddress& a, std::string_view v) {
                a.tls.caFile = std::string(v);
                return a.tls.enabled = !v.empty();
              }},
    EntryFlag{"sasl", true,
              [](HostAddress& a, std::string_view v) {
                a.login.saslAccount = std::string(v);
                return !v.empty() && v.find_first_of(" \t") == std::string_view::npos;
              }},
    EntryFlag{"cert", true,
              [](HostAddress& a, std::string_view v) {
                a.tls.certFile = std::string(v);
                return a.tls.enabled = !v.empty();
              }},
    EntryFlag{"sasl-external", false,
              [](HostAddress& a, std::string_view) { return a.login.saslExternal = true; }},
    EntryFlag{"pass", false,
              [](HostAddress& a, std::string_view) { return a.login.serverPassword = true; }},
};

bool applyEntryFlag(HostAddress& address, std::string_view flag) {
  const std::size_t equals = flag.find('=');
  const std::string_view word = flag.substr(0, equals);
  const auto* rule = std::find_if(kEntryFlags.begin(), kEntryFlags.end(),
                                  [&](const EntryFlag& f) { return f.word == word; });
  if (rule == kEntryFlags.end() || rule->takesValue != (equals != std::string_view::npos)) {
    return false;
  }
  return rule->apply(address, rule->takesValue ? flag.substr(equals + 1) : std::string_view());
}

}  // namespace

std::optional<std::pair<std::string, HostAddress>> parseHostEntry(std::string_view entry) {
  const std::size_t comma = entry.find(',');
  const std::string_view place = entry.substr(0, comma);
  const std::size_t equals = place.find('=');
  const std::size_t colon = place.rfind(':');
  if (equals == std::string_view::npos || colon == std::string_view::npos || colon < equals) {
    return std::nullopt;
  }
  const std::string_view name = place.substr(0, equals);
  HostAddress address;
  address.host = std::string(place.substr(equals + 1, colon - equals - 1));
  address.port = std::string(place.substr(colon + 1));
  if (name.empty() || !isHostName(address.host) || !isPort(address.port)) return std::nullopt;
  for (std::size_t at = comma; at != std::string_view::npos;) {
    const std::size_t next = entry.find(',', at + 1);
    if (!applyEntryFlag(address, entry.substr(at + 1, next - at - 1))) return std::nullopt;
    at = next;
  }
  // EXTERNAL is the certificate's login: it needs one and takes no account.
  const LoginSettings& login = address.login;
  if (login.saslExternal && (address.tls.certFile.empty() || !login.saslAccount.empty())) {
    return std::nullopt;
  }
  return std::make_pair(lowerCase(name), address);
}

namespace {

// "telnet" is the command word when a blank follows ("telnet lab"). Run
// together, as the client sends it when its ircrc host line has no blank in
// front, it is the command word before a name of the host table
// ("telnetirc") or a full host name or address ("telnetirc.example.net");
// any other word that begins with it is a host of that name ("telnetlab").
std::string_view withoutTelnetWord(std::string_view request, const HostTable& table) {
  constexpr std::string_view kTelnet = "telnet";
  if (request.size() < kTelnet.size() || lowerCase(request.substr(0, kTelnet.size())) != kTelnet) {
    return request;
  }
  const std::string_view rest = request.substr(kTelnet.size());
  if (rest.empty() || rest[0] == ' ' || rest[0] == '\t') return trimmed(rest);
  const std::string_view word = rest.substr(0, rest.find_first_of(" \t"));
  const bool fullName = word.find_first_of(".:") != std::string_view::npos;
  return fullName || table.contains(lowerCase(word)) ? rest : request;
}

}  // namespace

TelnetRequest readTelnetRequest(std::string_view line, const HostTable& table) {
  std::string_view rest = trimmed(line);
  if (rest.empty()) return {};
  rest = withoutTelnetWord(rest, table);
  const std::size_t blank = rest.find_first_of(" \t");
  const std::string_view host = rest.substr(0, blank);
  const std::string_view port =
      blank == std::string_view::npos ? kIrcPort : trimmed(rest.substr(blank));
  // A name of digits alone is a port with its host missing; the resolver
  // would make an address of it.
  if (host.empty() || allDigits(host)) return {TelnetRequest::Kind::NoHost, {}};
  if (!isHostName(host)) return {TelnetRequest::Kind::BadHost, {}};
  if (const auto entry = table.find(lowerCase(host)); entry != table.end()) {
    return {TelnetRequest::Kind::Host, entry->second};
  }
  if (!isPort(port)) return {TelnetRequest::Kind::BadPort, {}};
  HostAddress address;
  address.host = std::string(host);
  address.port = std::string(port);
  return {TelnetRequest::Kind::Host, address};
}

bool hostAllowed(const HostAddress& address, const HostTable& table, bool anyHost) {
  if (anyHost) return true;
  return std::any_of(table.begin(), table.end(), [&](const auto& entry) {
    return entry.second.port == address.port &&
           lowerCase(entry.second.host) == lowerCase(address.host);
  });
}

std::string listHosts(const HostTable& table) {
  std::string list;
  for (const auto& [name, address] : table) {
    list += name + " " + address.host + ":" + address.port + "\r\n";
  }
  return list;
}

}  // namespace yarnwick::node
