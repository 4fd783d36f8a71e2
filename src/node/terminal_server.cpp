/*
 * Plays a terminal server towards the caller: it prompts for a host, asks for a connection and
 * then relays lines both ways through the gateway. stage_ decides what an event may do, moving
 * from the host prompt to opening and relaying, back to the prompt when opening fails, and to idle
 * when the call ends. Nothing is sent from here; the methods append bytes and requests to a
 * TerminalOutput for their user to carry out, and that user reports back through serverOpened,
 * serverFailed or serverClosed. In raw mode the gateway is bypassed and bytes pass unchanged,
 * apart from the echo to the caller.
 */
#include "node/terminal_server.h"

#include <utility>

#include "node/long_lines.h"
#include "node/server_text.h"

namespace yarnwick::node {
namespace {

// The caller searches everything it receives before the connection for
// "connect" and "cleared"; no other text of the host stage may hold either.
constexpr std::string_view kGreeting = "\r\nTolva node\r\n";
constexpr std::string_view kPrompt = "\r\nWhich Host? ";
constexpr std::string_view kOpened = "\r\nconnect\r\n";
constexpr std::string_view kBadHost = "\r\n%Bad host name";
constexpr std::string_view kBadPort = "\r\n%Bad port number";
constexpr std::string_view kUnreachable = "\r\n%Host unreachable: ";
constexpr std::string_view kCleared = "\r\n%Call cleared - ";
constexpr std::string_view kLineEnd = "\r\n";

// A failure reason comes from the system's own texts; it must not pass for
// either word the caller waits for.
std::string hostStageSafe(std::string_view reason) {
  // The match covers parts of words: "not connected" holds "connect" and so becomes "no answer".
  if (reason.find("connect") != std::string_view::npos ||
      reason.find("cleared") != std::string_view::npos) {
    return "no answer";
  }
  return withoutControlBytes(reason);
}

}  // namespace

void TerminalServer::callStarted(TerminalOutput& out) {
  stage_ = Stage::kHostPrompt;
  caller_.clear();
  server_.clear();
  // The gateway is renewed here and not in hangUp, so a new call starts without what the last one
  // left in it.
  gateway_ = Gateway();
  out.toCaller += kGreeting;
  out.toCaller += kPrompt;
}

void TerminalServer::fromCaller(std::string_view bytes, Millis now, TerminalOutput& out) {
  switch (stage_) {
    case Stage::kIdle:
    case Stage::kOpening:  // nothing is taken while the connection opens
      return;
    case Stage::kHostPrompt:
      for (char c : bytes) {
        // hostLine may change the stage in the middle of a chunk. When a good host line ends in
        // "\r\n", the "\r" starts the opening and the "\n" is dropped here with whatever follows.
        if (stage_ != Stage::kHostPrompt) return;
        if (c == '\r' || c == '\n') {
          hostLine(std::exchange(caller_.partial(), std::string()), out);
        } else if (c == 8 || c == 127) {
          if (!caller_.partial().empty()) caller_.partial().pop_back();
        } else if (caller_.partial().size() < kLineLimit) {
          // Bytes beyond kLineLimit are dropped without ending the line, so a backspace or a
          // carriage return still acts on what was kept.
          caller_.partial() += c;
        }
      }
      return;
    case Stage::kRelaying:
      // Raw bytes go out at once, yet caller_ is fed as well, because callerLine makes the echo
      // from whole lines.
      if (settings_.raw) out.toServer += bytes;
      caller_.feed(bytes, [&](const std::string& line) { callerLine(line, now, out); });
      return;
  }
}

void TerminalServer::hostLine(const std::string& line, TerminalOutput& out) {
  const TelnetRequest request = readTelnetRequest(line, settings_.hosts);
  switch (request.kind) {
    case TelnetRequest::Kind::kNothing:  // the caller's bursts of carriage returns
      return;
    case TelnetRequest::Kind::kBadHost:
      out.toCaller += kBadHost;
      out.toCaller += kPrompt;
      return;
    case TelnetRequest::Kind::kBadPort:
      out.toCaller += kBadPort;
      out.toCaller += kPrompt;
      return;
    case TelnetRequest::Kind::kHost:
      stage_ = Stage::kOpening;
      out.openServer = request.address;
      return;
  }
}

void TerminalServer::serverOpened(Millis now, TerminalOutput& out) {
  // A result that comes after hangUp finds the stage idle and is ignored.
  if (stage_ != Stage::kOpening) return;
  stage_ = Stage::kRelaying;
  caller_.clear();
  out.toCaller += kOpened;
  if (settings_.raw) return;
  GatewayOutput lines;
  gateway_.serverOpened(now, lines);
  deliver(lines, out);
}

void TerminalServer::serverFailed(std::string_view reason, TerminalOutput& out) {
  if (stage_ != Stage::kOpening) return;
  stage_ = Stage::kHostPrompt;
  out.toCaller += kUnreachable;
  out.toCaller += hostStageSafe(reason);
  out.toCaller += kPrompt;
}

void TerminalServer::deliver(GatewayOutput& lines, TerminalOutput& out) const {
  // Must come before the loops, which send the lists as this call leaves them.
  fitForServer(lines, gateway_.relayPrefixLength());
  for (const std::string& early : lines.toCaller) {
    // Control bytes are removed after the conversion, so the codec's result is filtered too.
    out.toCaller += withoutControlBytes(codec_.toLine(early));
    out.toCaller += kLineEnd;
  }
  for (const std::string& line : lines.toServer) {
    out.toServer += line;
    out.toServer += kLineEnd;
  }
}

void TerminalServer::callerLine(const std::string& line, Millis now, TerminalOutput& out) {
  // The echo is the caller's own bytes: it recognises only its own spellings.
  out.toCaller += withoutControlBytes(codec_.asCarried(line));
  out.toCaller += kLineEnd;
  if (settings_.raw) return;
  GatewayOutput lines;
  gateway_.fromCaller(codec_.fromLine(line), now, lines);
  deliver(lines, out);
}

void TerminalServer::fromServer(std::string_view bytes, Millis now, TerminalOutput& out) {
  if (stage_ != Stage::kRelaying) return;
  if (settings_.raw) {
    out.toCaller += bytes;
    return;
  }
  server_.feed(bytes, [&](const std::string& line) { serverLine(line, now, out); });
}

void TerminalServer::serverLine(std::string_view line, Millis now, TerminalOutput& out) {
  GatewayOutput lines;
  gateway_.fromServer(line, now, lines);
  deliver(lines, out);
}

void TerminalServer::serverClosed(std::string_view reason, TerminalOutput& out) {
  if (stage_ == Stage::kOpening) {
    serverFailed(reason, out);
    return;
  }
  if (stage_ != Stage::kRelaying) return;
  // A last line that came without a line end is still translated, ahead of the cleared notice. In
  // raw mode server_ is never fed, as those bytes have gone out already.
  if (!server_.partial().empty() && !settings_.raw) {
    serverLine(std::exchange(server_.partial(), std::string()), 0, out);
  }
  stage_ = Stage::kIdle;
  out.toCaller += kCleared;
  out.toCaller += withoutControlBytes(reason);
  out.toCaller += kLineEnd;
  out.callCleared = true;
}

void TerminalServer::tick(Millis now, TerminalOutput& out) {
  if (stage_ != Stage::kRelaying || settings_.raw) return;
  GatewayOutput lines;
  gateway_.due(now, lines);
  deliver(lines, out);
}

// Has the same condition as tick, so no deadline is announced that tick would then ignore.
std::optional<Millis> TerminalServer::nextDeadline() const {
  if (stage_ != Stage::kRelaying || settings_.raw) return std::nullopt;
  return gateway_.nextDeadline();
}

void TerminalServer::hangUp(TerminalOutput& out) {
  // Has to look at the stage before it is reset. At the host prompt or when idle there is no
  // connection to close, so a second hangUp asks for nothing.
  if (stage_ == Stage::kOpening || stage_ == Stage::kRelaying) out.closeServer = true;
  stage_ = Stage::kIdle;
  caller_.clear();
  server_.clear();
}

}  // namespace yarnwick::node
