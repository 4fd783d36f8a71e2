/*
 * Turns option words into NodeOptions, for the command line and for the client's embedded node,
 * which first cuts its one string with splitOptionWords. parseNodeOptions looks each word up in
 * kOptionRules and lets the row found store the value, so the parser itself knows no option but
 * the pair --device and --speed. Faults in the words are thrown as std::invalid_argument. Secrets
 * come in a second step: settleSecrets works on the parsed hosts and returns its problem as text,
 * leaving the caller to decide whether that is fatal.
 */
#include "node/program/node_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

#include "base/line_speed.h"
#include "node/program/secrets_file.h"

namespace yarnwick::node {
namespace {

// The whole text as a number from low to high; none for anything else.
std::optional<int> wholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  // from_chars skips no blanks and takes no leading '+', and a number too large for int comes back
  // as an error instead of wrapping.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text: "80x" reads as 80 but stops before the x. Empty text fails
  // with an error, and a negative number is read and then refused by the range wherever low is 0
  // or more.
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

int parseSpeed(const std::string& text) {
  // Zero is refused here because a speed of 0 in the options means that none was given.
  const std::optional<int> speed = wholeNumber(text, 1, std::numeric_limits<int>::max());
  if (!speed || !isLineSpeed(*speed)) throw std::invalid_argument("unsupported speed: " + text);
  return *speed;
}

// A whole number from low to high; the fault names what it was for.
int parseBounded(const std::string& text, int low, int high, const std::string& what) {
  const std::optional<int> value = wholeNumber(text, low, high);
  // The text becomes, for example, "bad idle time: 90000", for main to print above the usage.
  if (!value) throw std::invalid_argument(what + ": " + text);
  return *value;
}

ListenAddress parseListen(const std::string& text) {
  ListenAddress listen;
  // The last colon is the one before the port, since an IPv6 address has colons of its own:
  // "[::1]:6667" splits into "[::1]" and "6667".
  const std::size_t colon = text.rfind(':');
  listen.port = colon == std::string::npos ? text : text.substr(colon + 1);
  // A port alone, such as "6667", keeps the address that ListenAddress starts with.
  if (colon != std::string::npos) listen.address = text.substr(0, colon);
  if (listen.address.size() > 2 && listen.address.front() == '[' && listen.address.back() == ']') {
    // The brackets only set the address off from the port and are no part of it.
    listen.address = listen.address.substr(1, listen.address.size() - 2);  // [::1]
  }
  // ":6667" is refused for its empty address. Port 0 is let through: the system then picks a free
  // port, and servePty's counterpart for TCP reports the one in use.
  if (!wholeNumber(listen.port, 0, 65535) || listen.address.empty()) {
    throw std::invalid_argument("bad listen address: " + text);
  }
  return listen;
}

// One row an option, for the node's command line and the embedded node
// alike: a new option is a new row. A value that cannot be read throws
// std::invalid_argument naming it, and the options are refused whole.
struct OptionRule {
  std::string_view word;
  // Decides whether the parser takes a value, from behind '=' or from the next word, or refuses
  // one.
  bool takesValue;
  // A plain function pointer, so a row's lambda may capture nothing and has to reach everything
  // through its arguments. Rows without a value are handed an empty string.
  void (*apply)(NodeOptions&, const std::string&);
};

// The array's size is deduced from the rows, so there is no count to keep in step. The order of
// rows does not matter to the lookup as long as no word appears twice; the first match would win.
constexpr std::array kOptionRules{
    OptionRule{"--pty", true, [](NodeOptions& o, const std::string& v) { o.ptyLink = v; }},
    OptionRule{"--listen", true,
               [](NodeOptions& o, const std::string& v) { o.listen = parseListen(v); }},
    OptionRule{"--device", true, [](NodeOptions& o, const std::string& v) { o.device = v; }},
    OptionRule{"--speed", true,
               [](NodeOptions& o, const std::string& v) { o.speed = parseSpeed(v); }},
    OptionRule{"--framing", true,
               [](NodeOptions& o, const std::string& v) {
                 // The spelling is exact: "7e1" is refused.
                 if (v != "7E1" && v != "8N1") throw std::invalid_argument("bad framing: " + v);
                 o.settings.modem.sevenBit = v == "7E1";
               }},
    OptionRule{"--host", true,
               [](NodeOptions& o, const std::string& v) {
                 const auto entry = parseHostEntry(v);
                 if (!entry) throw std::invalid_argument("bad host entry: " + v);
                 // Giving the same short name again replaces the earlier entry.
                 o.settings.terminal.hosts[entry->first] = entry->second;
               }},
    OptionRule{"--secrets", true, [](NodeOptions& o, const std::string& v) { o.secretsFile = v; }},
    OptionRule{"--lines", true,
               [](NodeOptions& o, const std::string& v) {
                 // The upper bound also keeps the descriptor count worked out from the lines
                 // small: 1000 lines need 10 + 2 * 1000 = 2010.
                 o.lines = parseBounded(v, 1, 1000, "bad number of lines");
               }},
    OptionRule{"--per-address", true,
               [](NodeOptions& o, const std::string& v) {
                 o.perAddress = parseBounded(v, 1, 1000, "bad number of lines per address");
               }},
    OptionRule{"--idle", true,
               [](NodeOptions& o, const std::string& v) {
                 // Up to a day in seconds; 0 is a valid value here and means never.
                 o.idleSeconds = parseBounded(v, 0, 86400, "bad idle time");
               }},
    OptionRule{"--gather", true,
               [](NodeOptions& o, const std::string& v) {
                 o.gather = parseBounded(v, 0, 1000, "bad gathering time");
               }},
    OptionRule{"--answered", false,
               [](NodeOptions& o, const std::string&) { o.settings.modem.answered = true; }},
    OptionRule{"--telnet", false, [](NodeOptions& o, const std::string&) { o.telnet = true; }},
    OptionRule{"--quiet", false, [](NodeOptions& o, const std::string&) { o.quiet = true; }},
    OptionRule{"--pace", false, [](NodeOptions& o, const std::string&) { o.pace = true; }},
    OptionRule{"--any-host", false,
               [](NodeOptions& o, const std::string&) { o.settings.terminal.anyHost = true; }},
    OptionRule{"--busy", false,
               [](NodeOptions& o, const std::string&) { o.settings.modem.busyNextCall = true; }},
    OptionRule{
        "--no-answer", false,
        [](NodeOptions& o, const std::string&) { o.settings.modem.noAnswerNextCall = true; }},
    OptionRule{"--raw", false,
               [](NodeOptions& o, const std::string&) { o.settings.terminal.raw = true; }},
    OptionRule{"--help", false, [](NodeOptions& o, const std::string&) { o.help = true; }},
};

}  // namespace

// Words are taken from left to right, so where an option that sets a single value is repeated, the
// last one holds. The first fault throws, and nothing of what was read so far reaches the caller.
NodeOptions parseNodeOptions(const std::vector<std::string>& words) {
  NodeOptions options;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string word = words[i];
    std::optional<std::string> value;
    if (const std::size_t equals = word.find('=');
        word.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = word.substr(equals + 1);
      word = word.substr(0, equals);
    }
    const auto rule = std::find_if(kOptionRules.begin(), kOptionRules.end(),
                                   [&](const OptionRule& r) { return r.word == word; });
    if (rule == kOptionRules.end()) throw std::invalid_argument("unknown option: " + word);
    if (rule->takesValue && !value) {
      if (i + 1 >= words.size()) throw std::invalid_argument(word + " needs a value");
      // Moving i past the value keeps the loop from reading it as an option. The word is taken as
      // it stands, even if it begins with "--".
      value = words[++i];
    }
    // An empty value still counts as one, so "--quiet=" is refused like "--quiet=1".
    if (!rule->takesValue && value) throw std::invalid_argument(word + " takes no value");
    rule->apply(options, value.value_or(""));
  }
  // Checked after the loop, so --speed may come before or after --device.
  if (options.device && options.speed == 0) {
    throw std::invalid_argument("--device needs --speed");
  }
  return options;
}

std::vector<std::string> splitOptionWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t\n", at);
    // Only blanks are left; without this, trailing ones would add a word that is not there.
    if (start == std::string_view::npos) break;
    const std::size_t end = text.find_first_of(" \t\n", start);
    // For the last word end is npos, and substr cuts the oversized length down to what is left.
    words.emplace_back(text.substr(start, end - start));
    at = end == std::string_view::npos ? text.size() : end;
  }
  return words;
}

// Written by hand and not built from kOptionRules, so a new row, a changed range or a changed
// default has to be entered here as well.
std::string nodeUsage() {
  return "Usage: yarnwick-node LINE [OPTIONS]\n"
         "An emulated dial-up node: a Hayes-style modem, a terminal server and a\n"
         "gateway to today's IRC servers, at the far end of a serial line.\n"
         "\n"
         "The line, one of:\n"
         "  --pty LINK             create a pty and link LINK to its slave\n"
         "  --listen [ADDR:]PORT   take callers over raw TCP, many at once\n"
         "                         (address 127.0.0.1 unless given)\n"
         "  --device DEV --speed BPS\n"
         "                         a real serial port\n"
         "\n"
         "Options:\n"
         "  --host NAME=ADDR:PORT[,FLAG...]\n"
         "                         a short host name for the terminal server\n"
         "                         (may be given more than once); flags:\n"
         "      tls                TLS, chain and host name checked against the\n"
         "                         system's CA store\n"
         "      cafile=PATH        trust the CAs in PATH instead (implies tls)\n"
         "      fingerprint=HEX    accept only the certificate with this SHA-256\n"
         "                         fingerprint (implies tls)\n"
         "      tls-insecure       TLS without any certificate check\n"
         "      cert=PATH          show the certificate and key in PATH (PEM, mode\n"
         "                         0600) when the server asks (implies tls)\n"
         "      sasl=ACCOUNT       SASL PLAIN login as ACCOUNT before registration\n"
         "      sasl-external      SASL EXTERNAL login with the certificate of cert=\n"
         "      pass               send the server password before registration\n"
         "  --secrets FILE         the passwords for sasl and pass, from a file\n"
         "                         only its owner may read (mode 0600), one a line:\n"
         "                           NAME sasl PASSWORD\n"
         "                           NAME pass PASSWORD\n"
         "                         NAME is the host's short name; lines starting\n"
         "                         with # are comments\n"
         "  --any-host             connect to any host a caller names; without it\n"
         "                         only the hosts given with --host are reached\n"
         "  --speed BPS            the speed answered in CONNECT\n"
         "  --framing 7E1|8N1      the caller's framing (default 7E1): a 7E1 caller\n"
         "                         is sent ASCII, an 8N1 caller code page 437\n"
         "  --lines N              callers served at once on --listen (8); one\n"
         "                         more hears BUSY and is hung up\n"
         "  --per-address N        lines one caller's address may hold at once\n"
         "                         (half of --lines, at least 1); beyond, BUSY\n"
         "  --idle SECONDS         a --listen caller that has not reached a host\n"
         "                         and sends nothing for SECONDS (120) is hung up,\n"
         "                         at the modem or at \"Which Host?\"; a call that\n"
         "                         relays IRC may be quiet for ever; 0: never\n"
         "  --gather MS            while a server sends little, its lines are\n"
         "                         gathered MS milliseconds (0: never) and passed\n"
         "                         on together; a line after a pause, and the\n"
         "                         answer to what the caller sent, go at once\n"
         "  --answered             each --listen call starts at the terminal\n"
         "                         server, for callers whose own modem (a WiFi\n"
         "                         modem dialling TCP) has already connected\n"
         "  --telnet               callers speak telnet: option negotiation is\n"
         "                         answered and taken out of the bytes\n"
         "  --pace                 carry the bytes both ways at the speed answered\n"
         "                         in CONNECT, ten bits a character, as a real\n"
         "                         line would: 2400 bit/s is 240 characters a\n"
         "                         second; what waits beyond 64 KiB is lost, and\n"
         "                         the caller is told\n"
         "  --quiet                no call log: without it each call's start\n"
         "                         (line, caller's address), the host reached and\n"
         "                         its end (duration, bytes each way, why) go to\n"
         "                         standard error, one line each\n"
         "  --raw                  pass IRC traffic unchanged (an early server)\n"
         "  --busy                 the next call answers BUSY\n"
         "  --no-answer            the next call is not answered at all\n"
         "  --help                 this text\n";
}

std::string settleSecrets(NodeOptions& options) {
  HostTable& hosts = options.settings.terminal.hosts;
  // A host counts if its login needs a password or if it shows a certificate. With no such host
  // the secrets file is not even opened, so a wrong --secrets path then goes unnoticed.
  const bool needed = std::any_of(hosts.begin(), hosts.end(), [](const auto& entry) {
    return entry.second.login.needsSecrets() || !entry.second.tls.certFile.empty();
  });
  if (!needed) return {};
  SecretsRead read;
  if (options.secretsFile) {
    read = readSecretsFile(*options.secretsFile);
  } else {
    // A missing file is passed on in the same form as one that could not be read, so applySecrets
    // has one kind of failure to deal with.
    read.error = "a host needs a password: give --secrets FILE";
  }
  // hosts refers into the options, so what is settled here is seen by everyone who uses them
  // later.
  return applySecrets(hosts, read);
}

}  // namespace yarnwick::node
