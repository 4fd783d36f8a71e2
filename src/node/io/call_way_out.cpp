// The way out of a call, one bounded phase after another: what the caller
// still sent, the node's stop told to the caller, the last lines to the
// server, the hang-up and the call's last line in the log.
#include <poll.h>
#include <sys/socket.h>

#include <string>
#include <string_view>
#include <utility>

#include "node/io/call_state.h"
#include "node/io/descriptor_io.h"

namespace yarnwick::node {
namespace {

constexpr int kLastChunks = 64;           // read from the line after a hang-up
constexpr Millis kLastWordsLimit = 1000;  // for the server to take the last lines
// For the caller to take the node's last words when the node stops: with
// the server's last lines, the stop stays well inside two seconds.
constexpr Millis kStopWordsLimit = 300;
constexpr std::string_view kStopReason = "node shutting down";

}  // namespace

// What the caller sent before it went is handled before the call ends: a
// "quit" and the hang-up can arrive together.
void CallRunner::Call::readRestOfLine() {
  for (int chunk = 0; chunk < kLastChunks; ++chunk) {
    std::string bytes, error;
    if (readSome(lineFd_, bytes, error) != ReadResult::Data) return;
    takeFromCaller(std::move(bytes));
  }
}

// The way out of a call, one bounded phase after another. A hang-up first
// reads what the caller sent before it went (a "quit" and the hang-up can
// arrive together), then gives the server its last lines.
void CallRunner::Call::beginHangUp() {
  if (phase_ != CallPhase::Relaying) return;
  readRestOfLine();
  startLastWords();
}

void CallRunner::Call::stop() {
  if (phase_ != CallPhase::Relaying) return;
  ending_ = CallEnding::Stopped;
  if (!watch_.announceStop) return beginHangUp();
  NodeOutput out;
  core_.stopping(kStopReason, out);
  apply(out);
  phase_ = CallPhase::StopWordsToCaller;
  phaseUntil_ = steadyMillis() + kStopWordsLimit;
}

// The node's stop, told to the caller: the clearing text and NO CARRIER,
// as fast as the line takes them, for a bounded time.
std::optional<CallWait> CallRunner::Call::prepareStopWords(Millis now) {
  if (!toLine_.empty() && now < phaseUntil_ && writeSome(lineFd_, toLine_) && !toLine_.empty()) {
    CallWait wait;
    wait.line = {lineFd_, POLLOUT, 0};
    wait.deadline = phaseUntil_;
    return wait;
  }
  startLastWords();
  return std::nullopt;
}

void CallRunner::Call::startLastWords() {
  phase_ = CallPhase::LastWordsToServer;
  phaseUntil_ = steadyMillis() + kLastWordsLimit;
  serverShut_ = false;
}

// The caller's last lines reach the server before the connection closes.
// The server's own answer is read and dropped: closing a socket with
// unread data resets the connection, and the server may lose what it had
// not yet taken.
std::optional<CallWait> CallRunner::Call::prepareLastWords(Millis now) {
  if (!serverOpen() || now >= phaseUntil_ || (!toServer_.empty() && !server_->write(toServer_))) {
    endLastWords();
    return std::nullopt;
  }
  if (toServer_.empty() && !std::exchange(serverShut_, true)) shutdown(server_->fd(), SHUT_WR);
  CallWait wait;
  wait.server = {server_->fd(), server_->events(!toServer_.empty()), 0};
  wait.deadline = phaseUntil_;
  return wait;
}

void CallRunner::Call::endLastWords() {
  if (ending_ == CallEnding::Stopped && watch_.announceStop) {
    // The server has had its QUIT; what the caller sent meanwhile goes nowhere.
    closeServer();
    readRestOfLine();
  }
  finishHangUp();
}

void CallRunner::Call::finishHangUp() {
  NodeOutput out;
  core_.callerHungUp(out);
  apply(out);
  closeServer();
  toLine_.clear();
  phase_ = CallPhase::Ended;
  if (ending_ == CallEnding::Stopped) {
    logEnd(kStopReason);
  } else if (lineDropped_) {
    logEnd("the node hung up: " + hangUpWhy_);
  } else {
    logEnd("caller hung up");
  }
}

void CallRunner::Call::logEnd(std::string_view reason) {
  if (watch_.log) watch_.log(callEndedLine(record_, steadyMillis(), reason));
}

}  // namespace yarnwick::node
