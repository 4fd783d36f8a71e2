/*
 * Runs the caller's session as a machine of four stages, in which stage_ decides what an event may
 * do. Bytes typed at the prompt build a host line; an accepted host goes out as openServer, and
 * the answer to that request either starts relaying or brings the prompt back. While relaying, two
 * line cutters split the streams and the gateway turns each line into lines for either side,
 * unless raw mode bypasses it. The methods do no input or output themselves but append to the
 * TerminalOutput they are given. An ended call returns to Idle, where late server events have no
 * effect.
 */
#include "node/call/terminal_server.h"

#include <utility>

#include "base/ascii_text.h"
#include "node/gateway/server_text.h"

namespace yarnwick::node {
namespace {

// The caller searches everything it receives before the connection for
// "connect" and "cleared"; no other text of the host stage may hold either.
constexpr std::string_view kGreeting = "\r\nTolva node\r\n";
constexpr std::string_view kPrompt = "\r\nWhich Host? ";
constexpr std::string_view kOpened = "\r\nconnect\r\n";
// The refusals have no line end of their own: refuse() puts kPrompt behind them, and that opens
// with one.
constexpr std::string_view kBadHost = "\r\n%Bad host name";
constexpr std::string_view kBadPort = "\r\n%Bad port number";
constexpr std::string_view kNoHost = "\r\n%Host name missing";
constexpr std::string_view kNotServed = "\r\n%Host not served by this node: ";
constexpr std::string_view kUsage = "Usage: telnet HOST [PORT], or a host name alone\r\n";
constexpr std::string_view kAnyHost = "Any other host may be named as well.\r\n";
// Steps back, overwrites the character with a blank and steps back again, since a backspace alone
// only moves the cursor.
constexpr std::string_view kRubOut = "\b \b";
constexpr std::string_view kUnreachable = "\r\n%Host unreachable: ";
constexpr std::string_view kTlsRefused = "\r\n%TLS: ";
constexpr std::string_view kNoLogin = "\r\n%Login: ";
constexpr std::string_view kCleared = "\r\n%Call cleared - ";
constexpr std::string_view kIdle = "\r\n%Idle timeout - no input for ";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kServerLineCut =
    "*** The line above was longer than 8192 bytes: its end was cut off\r\n";
constexpr std::string_view kCallerLineCut =
    "*** Your line was longer than 8192 bytes: its end was cut off\r\n";
static_assert(TerminalServer::kLineLimit == 8192, "the notices name the limit");

// A failure reason comes from the system's own texts; it must not pass for
// either word the caller waits for.
std::string hostStageSafe(std::string_view reason) {
  // One match replaces the whole reason: "connection refused" contains "connect" and becomes "no
  // answer", while "timed out" is kept.
  if (reason.find("connect") != std::string_view::npos ||
      reason.find("cleared") != std::string_view::npos) {
    return "no answer";
  }
  return withoutControlBytes(reason);
}

// A host as the log names it; the caller typed it, so it is made safe.
std::string hostForLog(const HostAddress& address) {
  constexpr std::size_t kLongest = 100;
  return withoutControlBytes(std::string_view(address.host).substr(0, kLongest)) + ":" +
         withoutControlBytes(std::string_view(address.port).substr(0, kLongest));
}

}  // namespace

void TerminalServer::callStarted(TerminalOutput& out) {
  stage_ = Stage::HostPrompt;
  afterCr_ = false;
  caller_.clear();
  server_.clear();
  gateway_ = Gateway();
  out.toCaller += kGreeting;
  out.toCaller += kPrompt;
}

void TerminalServer::fromCaller(std::string_view bytes, Millis now, TerminalOutput& out) {
  switch (stage_) {
    case Stage::Idle:
    case Stage::Opening:  // nothing is taken while the connection opens
      return;
    case Stage::HostPrompt:
      hostPromptBytes(bytes, out);
      return;
    case Stage::Relaying:
      // In raw mode the server gets the bytes at once, even an unfinished line. They are still fed
      // to the cutter, because the caller's echo is made line by line in callerLine().
      if (settings_.raw) out.toServer += bytes;
      caller_.feed(bytes, [&](std::string_view line) { callerLine(line, now, out); });
      return;
  }
}

// Typed at the prompt as at a terminal: each character is echoed, and
// Backspace rubs the last one out.
void TerminalServer::hostPromptBytes(std::string_view bytes, TerminalOutput& out) {
  std::string& typed = caller_.partial();
  for (char c : bytes) {
    // hostLine() can move the stage on in mid-batch; what follows the host's line is then dropped,
    // as input during Opening is.
    if (stage_ != Stage::HostPrompt) return;
    const bool lf = c == '\n';
    // In "help\r\n\n" the CR ends the line, the first LF is skipped and clears the flag, and the
    // second LF ends an empty line. An LF without a CR before it therefore works as a line end
    // too.
    if (lf && std::exchange(afterCr_, false)) continue;
    afterCr_ = c == '\r';
    if (c == '\r' || lf) {
      hostLine(std::exchange(typed, std::string()), out);
    } else if (c == 8 || c == 127) {
      // With nothing typed there is nothing to rub out, and sending kRubOut would eat into the
      // prompt.
      if (typed.empty()) continue;
      typed.pop_back();
      out.toCaller += kRubOut;
    } else if (typed.size() < kLineLimit && (static_cast<unsigned char>(c) >= ' ' || c == '\t')) {
      // A tab separates words as a blank does, and is echoed as one.
      const char kept = c == '\t' ? ' ' : c;
      typed += kept;
      out.toCaller += kept;
    }
  }
}

void TerminalServer::refuse(std::string_view why, TerminalOutput& out) const {
  out.toCaller += why;
  out.toCaller += kPrompt;
}

void TerminalServer::hostLine(const std::string& line, TerminalOutput& out) {
  const std::string_view word = trimmed(line);
  // Tested before the line is read as a request, so a host called "help" cannot be reached by its
  // bare name.
  if (word == "help" || word == "?") {
    out.toCaller += kLineEnd;
    out.toCaller += listHosts(settings_.hosts);
    if (settings_.anyHost) out.toCaller += kAnyHost;
    out.toCaller += kUsage;
    out.toCaller += kPrompt;
    return;
  }
  const TelnetRequest request = readTelnetRequest(line, settings_.hosts);
  switch (request.kind) {
    case TelnetRequest::Kind::Nothing:  // the caller's bursts of carriage returns
      return;
    case TelnetRequest::Kind::BadHost:
      return refuse(kBadHost, out);
    case TelnetRequest::Kind::NoHost:
      return refuse(kNoHost, out);
    case TelnetRequest::Kind::BadPort:
      return refuse(kBadPort, out);
    case TelnetRequest::Kind::Host:
      if (!hostAllowed(request.address, settings_.hosts, settings_.anyHost)) {
        out.events.push_back("host refused: " + hostForLog(request.address) +
                             " is not in the host table");
        return refuse(std::string(kNotServed) + request.address.host + " " + request.address.port,
                      out);
      }
      // Set before the login check, because notReached() names this host in the log.
      reaching_ = hostForLog(request.address);
      if (!request.address.login.unavailable.empty()) {
        return notReached(kNoLogin, request.address.login.unavailable, out);
      }
      // The gateway is replaced here so that it starts with this host's login and no state from an
      // earlier attempt.
      stage_ = Stage::Opening;
      gateway_ = Gateway(request.address.login);
      out.openServer = request.address;
      return;
  }
}

void TerminalServer::serverOpened(Millis now, TerminalOutput& out) {
  // An answer that arrives after the caller has hung up finds another stage and is ignored.
  if (stage_ != Stage::Opening) return;
  stage_ = Stage::Relaying;
  caller_.clear();
  out.events.push_back("host reached: " + reaching_);
  out.toCaller += kOpened;
  if (settings_.raw) return;
  GatewayOutput lines;
  gateway_.serverOpened(now, lines);
  deliver(lines, out);
}

void TerminalServer::serverFailed(std::string_view reason, TerminalOutput& out) {
  if (stage_ != Stage::Opening) return;
  notReached(kUnreachable, reason, out);
}

void TerminalServer::tlsFailed(std::string_view reason, TerminalOutput& out) {
  if (stage_ != Stage::Opening) return;
  notReached(kTlsRefused, reason, out);
}

void TerminalServer::notReached(std::string_view lead, std::string_view reason,
                                TerminalOutput& out) {
  // The call stays up, so the caller can name another host at the new prompt.
  stage_ = Stage::HostPrompt;
  const std::string why = hostStageSafe(reason);
  out.events.push_back("host not reached: " + reaching_ + ": " + why);
  refuse(std::string(lead) + why, out);
}

void TerminalServer::deliver(const GatewayOutput& lines, TerminalOutput& out) const {
  for (const std::string& line : lines.toCaller) {
    if (lines.eightBit) {
      out.toCaller += codec_.toLine(line);
    } else {
      out.toCaller += line;
    }
    out.toCaller += kLineEnd;
  }
  for (const std::string& line : lines.toServer) {
    out.toServer += line;
    out.toServer += kLineEnd;
  }
}

void TerminalServer::callerLine(std::string_view line, Millis now, TerminalOutput& out) {
  // The echo is the caller's own bytes: it recognises only its own spellings.
  appendWithoutControlBytes(out.toCaller, codec_.asCarried(line));
  out.toCaller += kLineEnd;
  // fromCaller() has already passed these bytes to the server, so going on would send the line a
  // second time.
  if (settings_.raw) return;
  if (caller_.cut()) out.toCaller += kCallerLineCut;
  GatewayOutput lines;
  gateway_.fromCaller(codec_.fromLine(line), now, lines);
  deliver(lines, out);
}

void TerminalServer::fromServer(std::string_view bytes, Millis now, TerminalOutput& out) {
  if (stage_ != Stage::Relaying) return;
  if (settings_.raw) {
    out.toCaller += bytes;
    return;
  }
  server_.feed(bytes, [&](std::string_view line) { serverLine(line, now, out); });
}

void TerminalServer::serverLine(std::string_view line, Millis now, TerminalOutput& out) {
  GatewayOutput lines;
  gateway_.fromServer(line, now, lines);
  deliver(lines, out);
  // Follows the delivery because the notice speaks of the line above it.
  if (server_.cut()) out.toCaller += kServerLineCut;
}

void TerminalServer::serverClosed(std::string_view reason, TerminalOutput& out) {
  // A close before the connection was reported open counts as a failed attempt: it leads back to
  // the prompt and does not end the call.
  if (stage_ == Stage::Opening) {
    serverFailed(reason, out);
    return;
  }
  if (stage_ != Stage::Relaying) return;
  // A last line that came without its line end is still delivered, ahead of the clearing text. Raw
  // mode has passed those bytes on already.
  if (!server_.partial().empty() && !settings_.raw) {
    serverLine(std::exchange(server_.partial(), std::string()), 0, out);
  }
  stage_ = Stage::Idle;
  out.clearedWhy = withoutControlBytes(reason);
  out.events.push_back("host left: " + reaching_ + ": " + out.clearedWhy);
  out.toCaller += kCleared;
  out.toCaller += out.clearedWhy;
  out.toCaller += kLineEnd;
  out.callCleared = true;
}

void TerminalServer::tick(Millis now, TerminalOutput& out) {
  const std::optional<Millis> deadline = nextDeadline();
  if (!deadline || now < *deadline) return;
  GatewayOutput lines;
  gateway_.due(now, lines);
  deliver(lines, out);
}

std::optional<Millis> TerminalServer::nextDeadline() const {
  if (stage_ != Stage::Relaying || settings_.raw) return std::nullopt;
  return gateway_.nextDeadline();
}

void TerminalServer::timedOut(Millis limit, TerminalOutput& out) {
  if (stage_ != Stage::HostPrompt) return;
  stage_ = Stage::Idle;
  out.toCaller += kIdle;
  // Whole seconds, rounded down: 90000 gives "90 seconds", and 1500 gives "1 second".
  const Millis seconds = limit / 1000;
  out.clearedWhy = std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
  out.toCaller += out.clearedWhy;
  out.toCaller += kLineEnd;
  // The prefix is added only now, since kIdle has already said those words to the caller.
  out.clearedWhy = "no input for " + out.clearedWhy;
  out.callCleared = true;
}

void TerminalServer::stopping(std::string_view reason, TerminalOutput& out) {
  if (stage_ == Stage::Idle) return;
  // Only a relaying server is sent the QUIT; a connection still opening is given up through
  // closeServer instead. The reason is inserted as it stands, so it must not contain a line end.
  if (stage_ == Stage::Relaying) {
    out.toServer += "QUIT :";
    out.toServer += reason;
    out.toServer += kLineEnd;
  }
  if (stage_ == Stage::Opening) out.closeServer = true;
  stage_ = Stage::Idle;
  out.clearedWhy = reason;
  out.toCaller += kCleared;
  out.toCaller += reason;
  out.toCaller += kLineEnd;
  out.callCleared = true;
}

void TerminalServer::hangUp(TerminalOutput& out) {
  // Read before stage_ is reset. After serverClosed() or stopping() the stage is already Idle, so
  // a hang-up that follows asks for no close.
  if (stage_ == Stage::Opening || stage_ == Stage::Relaying) out.closeServer = true;
  stage_ = Stage::Idle;
  caller_.clear();
  server_.clear();
}

}  // namespace yarnwick::node
