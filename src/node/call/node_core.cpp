#include "node/call/node_core.h"

#include <utility>

namespace yarnwick::node {

NodeCore::NodeCore(const NodeSettings& settings, const TextCodec& codec,
                   std::function<int()> lineSpeed)
    : settings_(settings),
      modem_(settings_.modem),
      terminal_(settings_.terminal, codec),
      lineSpeed_(std::move(lineSpeed)) {}

void NodeCore::deliver(TerminalOutput& terminal) {
  if (!terminal.toCaller.empty()) {
    if (modem_.state() == Modem::State::kOnline) {
      out_->toCaller += terminal.toCaller;
    } else if (modem_.state() == Modem::State::kEscaped) {
      held_.add(terminal.toCaller);
      held_.capAt(OutgoingBytes::kCallerLimit);
    }
  }
  out_->toServer += terminal.toServer;
  if (terminal.openServer) out_->openServer = terminal.openServer;
  if (terminal.closeServer) out_->closeServer = true;
  if (terminal.callCleared) {
    held_.clear();
    modem_.endCall(*this);
    // Behind a caller's own modem, the call ends by dropping its line.
    if (settings_.modem.answered) out_->hangUpLine = true;
  }
}

template <typename Step>
void NodeCore::relay(Step step) {
  TerminalOutput terminal;
  step(terminal);
  deliver(terminal);
}

void NodeCore::toCaller(std::string_view bytes) {
  out_->toCaller += bytes;
}

void NodeCore::callStarted() {
  relay([&](TerminalOutput& terminal) { terminal_.callStarted(terminal); });
}

void NodeCore::callHungUp() {
  held_.clear();
  relay([&](TerminalOutput& terminal) { terminal_.hangUp(terminal); });
}

void NodeCore::callResumed() {
  while (!held_.empty()) {
    const std::string_view bytes = held_.next();
    out_->toCaller += bytes;
    held_.written(bytes.size());
  }
}

void NodeCore::dataFromCaller(std::string_view bytes) {
  relay([&](TerminalOutput& terminal) { terminal_.fromCaller(bytes, now_, terminal); });
}

void NodeCore::lineOpened(Millis now, NodeOutput& out) {
  out_ = &out;
  now_ = now;
  if (settings_.modem.answered) modem_.answer(now, *this);
}

void NodeCore::fromCaller(std::string_view bytes, Millis now, NodeOutput& out) {
  out_ = &out;
  now_ = now;
  modem_.receive(bytes, now, *this);
}

void NodeCore::serverOpened(Millis now, NodeOutput& out) {
  out_ = &out;
  now_ = now;
  relay([&](TerminalOutput& terminal) { terminal_.serverOpened(now, terminal); });
}

void NodeCore::serverFailed(std::string_view reason, NodeOutput& out) {
  out_ = &out;
  relay([&](TerminalOutput& terminal) { terminal_.serverFailed(reason, terminal); });
}

void NodeCore::tlsFailed(std::string_view reason, NodeOutput& out) {
  out_ = &out;
  relay([&](TerminalOutput& terminal) { terminal_.tlsFailed(reason, terminal); });
}

void NodeCore::fromServer(std::string_view bytes, Millis now, NodeOutput& out) {
  out_ = &out;
  now_ = now;
  relay([&](TerminalOutput& terminal) { terminal_.fromServer(bytes, now, terminal); });
}

void NodeCore::serverClosed(std::string_view reason, NodeOutput& out) {
  out_ = &out;
  relay([&](TerminalOutput& terminal) { terminal_.serverClosed(reason, terminal); });
}

void NodeCore::callerHungUp(NodeOutput& out) {
  out_ = &out;
  callHungUp();
  modem_.lineDropped();
  out.toCaller.clear();  // nobody is there to hear it
}

void NodeCore::tick(Millis now, NodeOutput& out) {
  out_ = &out;
  now_ = now;
  modem_.tick(now, *this);
  relay([&](TerminalOutput& terminal) { terminal_.tick(now, terminal); });
}

std::optional<Millis> NodeCore::nextDeadline() const {
  const std::optional<Millis> a = modem_.nextDeadline();
  const std::optional<Millis> b = terminal_.nextDeadline();
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

}  // namespace yarnwick::node
