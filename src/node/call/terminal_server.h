#pragma once
// The terminal server behind the modem: it greets the caller, asks
// "Which Host? ", opens a telnet connection to the host the caller names,
// reports it with "connect", then echoes every line the caller sends and
// relays the IRC traffic both ways through the gateway. When the host
// closes the connection it reports "%Call cleared" and ends the call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/call/line_cutter.h"
#include "node/call/text_codec.h"
#include "node/common/host_table.h"
#include "node/common/node_clock.h"
#include "node/gateway/gateway.h"

namespace yarnwick::node {

struct TerminalOutput {
  std::string toCaller;
  std::string toServer;
  std::optional<HostAddress> openServer;
  bool closeServer = false;
  bool callCleared = false;  // the call is over from the node's side
  std::string clearedWhy;    // and why, for the operator's log
  // What happened, for the operator's log: never a secret, never chat text.
  std::vector<std::string> events;
};

struct TerminalSettings {
  HostTable hosts;
  bool raw = false;      // no gateway: bytes pass unchanged both ways
  bool anyHost = false;  // hosts outside the table may be reached
};

class TerminalServer {
 public:
  // Far beyond the 512 bytes of an IRC line; longer lines are cut.
  static constexpr std::size_t kLineLimit = 8192;

  enum class Stage { Idle, HostPrompt, Opening, Relaying };

  TerminalServer(const TerminalSettings& settings, const TextCodec& codec)
      : settings_(settings), codec_(codec) {}

  void callStarted(TerminalOutput& out);
  void fromCaller(std::string_view bytes, Millis now, TerminalOutput& out);
  void serverOpened(Millis now, TerminalOutput& out);
  void serverFailed(std::string_view reason, TerminalOutput& out);
  // The secure connection could not be made as asked: never plain instead.
  void tlsFailed(std::string_view reason, TerminalOutput& out);
  void fromServer(std::string_view bytes, Millis now, TerminalOutput& out);
  void serverClosed(std::string_view reason, TerminalOutput& out);
  void tick(Millis now, TerminalOutput& out);
  std::optional<Millis> nextDeadline() const;
  // The call is over (either side): the IRC connection goes.
  void hangUp(TerminalOutput& out);
  // The caller said nothing at the host prompt for `limit`: the call ends.
  void timedOut(Millis limit, TerminalOutput& out);
  // The node stops: the server is told why with a QUIT, the caller with the
  // clearing text, and the call ends.
  void stopping(std::string_view reason, TerminalOutput& out);
  Stage stage() const { return stage_; }

 private:
  void hostPromptBytes(std::string_view bytes, TerminalOutput& out);
  void hostLine(const std::string& line, TerminalOutput& out);
  void refuse(std::string_view why, TerminalOutput& out) const;
  // Back to the host prompt with the reason a host was not reached.
  void notReached(std::string_view lead, std::string_view reason, TerminalOutput& out);
  void callerLine(std::string_view line, Millis now, TerminalOutput& out);
  // The gateway's lines in the caller's code page, every line ended.
  void deliver(const GatewayOutput& lines, TerminalOutput& out) const;
  void serverLine(std::string_view line, Millis now, TerminalOutput& out);

  const TerminalSettings& settings_;
  const TextCodec& codec_;
  Stage stage_ = Stage::Idle;
  bool afterCr_ = false;  // an LF right after a CR ends no second line
  std::string reaching_;  // the host being reached or relayed, for the log
  LineCutter caller_{kLineLimit};
  LineCutter server_{kLineLimit};
  Gateway gateway_;
};

}  // namespace yarnwick::node
