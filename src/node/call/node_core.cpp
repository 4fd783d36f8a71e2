/*
 * Ties one call's modem and terminal server together. An event from outside stores its NodeOutput
 * in out_ before anything acts on it. Caller bytes go to the modem first and come back through the
 * ModemSink callbacks as data or as changes of the call. What the terminal server produces passes
 * through relay() to deliver(), which looks at the modem's state to send, hold or drop the text.
 * The callbacks write through out_, so they need such an event under way.
 */
#include "node/call/node_core.h"

#include <utility>

namespace yarnwick::node {

// The terminal server keeps a reference to its settings, so it is given the copy in settings_,
// which is declared before it and exists by then. The codec is held by reference too and must
// outlive the node.
NodeCore::NodeCore(const NodeSettings& settings, const TextCodec& codec,
                   std::function<int()> lineSpeed)
    : settings_(settings),
      modem_(settings_.modem),
      terminal_(settings_.terminal, codec),
      lineSpeed_(std::move(lineSpeed)),
      idle_(settings_.idleLimit) {}

bool NodeCore::silenceWatched() const {
  const TerminalServer::Stage stage = terminal_.stage();
  return stage == TerminalServer::Stage::Idle || stage == TerminalServer::Stage::HostPrompt;
}

void NodeCore::noteStage() {
  if (!silenceWatched()) idle_.busy(now_);
}

// The modem's words after the terminal server's: a call up is cleared and
// its carrier drops; in command mode the modem reports the carrier gone.
void NodeCore::hangUpSilent() {
  if (terminal_.stage() == TerminalServer::Stage::HostPrompt) {
    relay([&](TerminalOutput& terminal) { terminal_.timedOut(idle_.limit(), terminal); });
  } else {
    modem_.dropCarrier(*this);
  }
  // Set whichever kind of modem is in use, while deliver() asks for this only behind an answered
  // one. A limit of 90000 gives "no input for 90 s".
  out_->hangUpLine = true;
  out_->hangUpWhy = "no input for " + std::to_string(idle_.limit() / 1000) + " s";
  idle_.spend();
}

void NodeCore::deliver(TerminalOutput& terminal) {
  if (!terminal.toCaller.empty()) {
    // Judged before endCall() below, so clearing text still goes by the state the call was in. In
    // a state other than Online or Escaped the text is dropped.
    if (modem_.state() == Modem::State::Online) {
      out_->toCaller += terminal.toCaller;
    } else if (modem_.state() == Modem::State::Escaped) {
      held_.add(terminal.toCaller);
      held_.capAt(OutgoingBytes::kCallerLimit);
    }
  }
  out_->toServer += terminal.toServer;
  for (std::string& event : terminal.events) out_->events.push_back(std::move(event));
  // Copied only when set: several steps can share one NodeOutput, and a later one must not wipe an
  // earlier request.
  if (terminal.openServer) out_->openServer = terminal.openServer;
  if (terminal.closeServer) out_->closeServer = true;
  if (terminal.callCleared) {
    held_.clear();
    modem_.endCall(*this);
    // Behind a caller's own modem, the call ends by dropping its line.
    if (settings_.modem.answered) {
      out_->hangUpLine = true;
      out_->hangUpWhy = terminal.clearedWhy;
    }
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
  // next() gives one run at a time, such as the lost-lines notice and then the lines after it,
  // hence the loop. The copy precedes written(), which may erase what the view points to.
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
  idle_.restart(now);
  if (settings_.modem.answered) modem_.answer(now, *this);
}

void NodeCore::fromCaller(std::string_view bytes, Millis now, NodeOutput& out) {
  out_ = &out;
  now_ = now;
  idle_.busy(now);
  modem_.receive(bytes, now, *this);
  noteStage();
}

void NodeCore::serverOpened(Millis now, NodeOutput& out) {
  out_ = &out;
  now_ = now;
  relay([&](TerminalOutput& terminal) { terminal_.serverOpened(now, terminal); });
  noteStage();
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
  noteStage();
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
  noteStage();
  // Checked last, so the stage is the one this tick's steps left behind.
  if (idle_.due(silenceWatched(), now)) hangUpSilent();
}

void NodeCore::stopping(std::string_view reason, NodeOutput& out) {
  out_ = &out;
  relay([&](TerminalOutput& terminal) { terminal_.stopping(reason, terminal); });
  out.hangUpLine = true;
}

std::optional<Millis> NodeCore::nextDeadline() const {
  std::optional<Millis> first;
  // Unset deadlines are skipped: unset, 5000 and 3000 give 3000.
  for (const std::optional<Millis> at :
       {modem_.nextDeadline(), terminal_.nextDeadline(), idle_.deadline(silenceWatched())}) {
    if (at && (!first || *at < *first)) first = at;
  }
  return first;
}

}  // namespace yarnwick::node
