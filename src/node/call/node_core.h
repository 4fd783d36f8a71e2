#pragma once
// The whole node as one piece of logic: the modem, the terminal server
// behind it and the gateway, driven by bytes and time handed in and
// answering with bytes and requests handed out. The node's input and output
// (line, sockets, clock) live elsewhere.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node/call/idle_limit.h"
#include "node/call/modem.h"
#include "node/call/outgoing_bytes.h"
#include "node/call/terminal_server.h"
#include "node/call/text_codec.h"
#include "node/common/node_clock.h"

namespace yarnwick::node {

struct NodeSettings {
  ModemSettings modem;
  TerminalSettings terminal;
  // A caller that has not reached a host is hung up after this much
  // silence; 0 never.
  Millis idleLimit = 0;
};

struct NodeOutput {
  std::string toCaller;
  std::string toServer;
  std::optional<HostAddress> openServer;
  bool closeServer = false;
  bool hangUpLine = false;  // the node drops the caller's line
  std::string hangUpWhy;    // and why, for the operator's log
  // What happened, for the operator's log: never a secret, never chat text.
  std::vector<std::string> events;
};

class NodeCore : private ModemSink {
 public:
  NodeCore(const NodeSettings& settings, const TextCodec& codec, std::function<int()> lineSpeed);

  // The caller's line is there: a caller whose own modem has connected
  // goes straight to the terminal server.
  void lineOpened(Millis now, NodeOutput& out);
  void fromCaller(std::string_view bytes, Millis now, NodeOutput& out);
  void serverOpened(Millis now, NodeOutput& out);
  void serverFailed(std::string_view reason, NodeOutput& out);
  void tlsFailed(std::string_view reason, NodeOutput& out);
  void fromServer(std::string_view bytes, Millis now, NodeOutput& out);
  void serverClosed(std::string_view reason, NodeOutput& out);
  void callerHungUp(NodeOutput& out);
  void tick(Millis now, NodeOutput& out);
  // The node is stopping: the call ends as a hang-up from the node's side
  // would, with `reason` told to the server and the caller.
  void stopping(std::string_view reason, NodeOutput& out);
  std::optional<Millis> nextDeadline() const;
  // The speed answered in CONNECT.
  int connectSpeed() { return lineSpeed_(); }

  Modem::State modemState() const { return modem_.state(); }
  TerminalServer::Stage terminalStage() const { return terminal_.stage(); }

 private:
  void toCaller(std::string_view bytes) override;
  void callStarted() override;
  void callHungUp() override;
  void callResumed() override;
  void dataFromCaller(std::string_view bytes) override;
  int lineSpeed() override { return lineSpeed_(); }

  // Runs one step of the terminal server and delivers what it produced.
  template <typename Step>
  void relay(Step step);
  // Hands the terminal server's output on to the caller and the node's I/O.
  void deliver(TerminalOutput& terminal);
  // Silence counts only before a host is being reached.
  bool silenceWatched() const;
  // Called after each step: a stage in which silence is allowed keeps the
  // idle limit from running.
  void noteStage();
  void hangUpSilent();

  NodeSettings settings_;
  Modem modem_;
  TerminalServer terminal_;
  std::function<int()> lineSpeed_;
  // Server bytes held while the caller is in command mode after "+++",
  // capped as the line toward the caller is.
  OutgoingBytes held_;
  IdleLimit idle_;
  NodeOutput* out_ = nullptr;  // the output of the call being handled
  Millis now_ = 0;             // the time last handed in
};

}  // namespace yarnwick::node
