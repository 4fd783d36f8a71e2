#include "node/io/call_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "node/io/call_state.h"
#include "node/io/descriptor_io.h"

namespace yarnwick::node {
namespace {

constexpr Millis kConnectLimit = 10000;
constexpr Millis kCarrierCheck = 250;
// A host that stops taking data holds the caller back at this much.
constexpr std::size_t kServerLimit = std::size_t{64} * 1024;
// A read from the server smaller than this says the server sends little:
// what comes next is gathered (see LineWatch::gather). A server that sends
// more is read as fast as it sends, and while the node gathers, this much
// waiting ends the gathering: a server that sends a burst after a quiet
// spell is read at once, before its own buffers fill and it drops the link.
constexpr std::size_t kSmallRead = 2048;
// For this long after the caller sent something, the server is read at
// once: its answer may take a round trip to come.
constexpr Millis kAnswerWindow = 1000;

void makeNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

void CallRunner::Call::closeServer() {
  gatherUntil_ = 0;
  server_.reset();
  markedServerFd_ = -1;
  toServer_.clear();
  backlog_.clear();
}

bool CallRunner::Call::serverOpen() const {
  return server_ && !server_->opening();
}

void CallRunner::Call::openServer(const HostAddress& address, NodeOutput& out) {
  closeServer();
  std::string error;
  server_ = openServerConnection(address, error, watch_.lookUp);
  if (!server_) {
    NodeOutput failed;
    core_.serverFailed(error, failed);
    out.toCaller += failed.toCaller;
    out.events.insert(out.events.end(), failed.events.begin(), failed.events.end());
    return;
  }
  connectDeadline_ = steadyMillis() + kConnectLimit;
}

void CallRunner::Call::refused(const OpenStep& step, NodeOutput& out) {
  closeServer();
  if (step.kind == OpenStep::Kind::Refused) core_.tlsFailed(step.reason, out);
  if (step.kind == OpenStep::Kind::Failed) core_.serverFailed(step.reason, out);
}

void CallRunner::Call::apply(NodeOutput& out) {
  if (out.closeServer) closeServer();
  if (out.hangUpLine && !std::exchange(lineDropped_, true)) hangUpWhy_ = out.hangUpWhy;
  if (out.openServer) openServer(*out.openServer, out);  // a failure at once is an event too
  if (watch_.log) {
    for (const std::string& event : out.events) watch_.log(event);
  }
  if (watch_.telnet) {
    toLine_.add(TelnetFilter::toCaller(out.toCaller));
  } else {
    toLine_.add(out.toCaller);
  }
  toLine_.capAt(OutgoingBytes::kCallerLimit);
  if (serverOpen()) toServer_.add(out.toServer);
  out = NodeOutput();
}

Millis CallRunner::Call::nextDeadline(Millis now, short lineEvents) const {
  Millis next = -1;
  auto consider = [&](Millis deadline) {
    if (next < 0 || deadline < next) next = deadline;
  };
  if (const auto deadline = core_.nextDeadline()) consider(*deadline);
  if (server_ && server_->opening()) consider(connectDeadline_);
  if (watch_.carrierLost) consider(now + kCarrierCheck);
  if (gathering()) consider(gatherUntil_);
  if (const auto stalled = backlog_.deadline()) consider(*stalled);
  // A line held back by its pace is woken when its next character may go.
  const bool heldOut = !toLine_.empty() && (lineEvents & POLLOUT) == 0;
  const bool heldIn = toServer_.size() < kServerLimit && (lineEvents & POLLIN) == 0;
  if (const auto at = toCallerPace_.nextAt(); at && heldOut) consider(*at);
  if (const auto at = fromCallerPace_.nextAt(); at && heldIn) consider(*at);
  return next;
}

void CallRunner::Call::followLowWater(bool wasGathering) {
  if (!server_ || wasGathering == gathering()) return;
  setReadLowWater(server_->fd(), gathering() ? static_cast<int>(kSmallRead) : 1);
}

void CallRunner::Call::stopGathering() {
  followLowWater(std::exchange(gatherUntil_, 0) != 0);
}

void CallRunner::Call::takeFromCaller(std::string bytes) {
  record_.fromCaller += bytes.size();
  if (watch_.telnet) {
    std::string replies;
    bytes = telnet_.fromCaller(bytes, replies);
    toLine_.add(replies);
  }
  NodeOutput out;
  core_.fromCaller(bytes, steadyMillis(), out);
  // The server's answer to what the caller just sent is passed on at once.
  if (!out.toServer.empty()) {
    if (serverOpen()) stopGathering();
    answerUntil_ = steadyMillis() + kAnswerWindow;
  }
  apply(out);
}

// False when the caller has gone.
bool CallRunner::Call::serveLine(short events) {
  bool read = false;
  if (events & POLLIN) {
    std::string bytes, error;
    const Millis now = steadyMillis();
    const ReadResult r = readSome(lineFd_, bytes, error, fromCallerPace_.allowance(now));
    if (r == ReadResult::Closed) return false;
    if (r == ReadResult::Data) {
      read = true;
      fromCallerPace_.carried(bytes.size(), now);
      takeFromCaller(std::move(bytes));
    }
  }
  // A hang-up with bytes still to read is seen once they have been read.
  return read || !(events & (POLLHUP | POLLERR));
}

void CallRunner::Call::serveServer(short events) {
  NodeOutput out;
  if (server_->opening()) {
    OpenStep step = server_->finish(events);
    if (step.kind == OpenStep::Kind::Pending) return;
    if (step.kind == OpenStep::Kind::Open) {
      core_.serverOpened(steadyMillis(), out);
    } else {
      refused(step, out);
    }
    apply(out);
    return;
  }
  if (events & (POLLIN | POLLHUP | POLLERR)) {
    // Readable while gathering: more than a small read waits, or the
    // server has gone. Either way this gathering is over.
    const bool wasGathering = std::exchange(gatherUntil_, 0) != 0;
    std::string bytes, error;
    const ReadResult r = server_->read(bytes, error);
    if (r == ReadResult::Data) {
      const Millis now = steadyMillis();
      if (watch_.gather > 0 && bytes.size() < kSmallRead && now >= answerUntil_) {
        gatherUntil_ = now + watch_.gather;
      }
      core_.fromServer(bytes, now, out);
    }
    followLowWater(wasGathering);
    if (r == ReadResult::Closed) {
      closeServer();
      core_.serverClosed(error, out);
    }
    apply(out);
  }
}

void CallRunner::Call::readGathered(Millis now) {
  if (!gathering() || now < gatherUntil_) return;
  serveServer(POLLIN);
}

void CallRunner::Call::writeToServer() {
  const std::size_t before = toServer_.size();
  const bool open = server_->write(toServer_);
  backlog_.written(toServer_.size(), toServer_.size() < before, steadyMillis());
  if (open) return;
  NodeOutput out;
  closeServer();
  core_.serverClosed("the host stopped taking data", out);
  apply(out);
}

void CallRunner::Call::boundServerBacklog(Millis now) {
  if (!serverOpen() || !backlog_.overdue(toServer_.size(), now)) return;
  NodeOutput out;
  closeServer();
  core_.serverClosed(ServerBacklog::kReason, out);
  apply(out);
}

bool CallRunner::Call::writeWaiting() {
  if (serverOpen() && !toServer_.empty()) writeToServer();
  if (toLine_.empty()) return true;
  const Millis now = steadyMillis();
  const std::size_t before = toLine_.size();
  const bool open = writeSome(lineFd_, toLine_, toCallerPace_.allowance(now));
  const std::size_t written = before - std::min(before, toLine_.size());
  record_.toCaller += written;
  toCallerPace_.carried(written, now);
  return open;
}

short CallRunner::Call::lineEvents(Millis now) {
  if (watch_.pace) {
    const int speed = core_.connectSpeed();
    toCallerPace_.setSpeed(speed);
    fromCallerPace_.setSpeed(speed);
  }
  // The caller waits while the host is not taking what it sent.
  const bool wantIn = toServer_.size() < kServerLimit;
  const bool in = wantIn && fromCallerPace_.allowance(now) > 0;
  const bool out = !toLine_.empty() && toCallerPace_.allowance(now) > 0;
  return static_cast<short>((in ? POLLIN : 0) | (out ? POLLOUT : 0));
}

void CallRunner::Call::begin() {
  record_.started = steadyMillis();
  makeNonBlocking(lineFd_);
  if (watch_.telnet) toLine_.add(telnet_.greeting());
  NodeOutput opened;
  core_.lineOpened(steadyMillis(), opened);
  apply(opened);
}

void CallRunner::Call::markServer(CallWait& wait) {
  if (!server_) {
    wait.serverId = 0;
    return;
  }
  // A descriptor other than the one marked is a new one, and so is the
  // first after a closed connection, whatever its number.
  if (server_->fd() != markedServerFd_) {
    ++serverId_;
    markedServerFd_ = server_->fd();
  }
  wait.serverId = serverId_;
}

std::optional<CallWait> CallRunner::Call::prepare(Millis now) {
  // A phase that is over hands on to the next; phases only go forward.
  while (phase_ != CallPhase::Ended) {
    std::optional<CallWait> wait;
    switch (phase_) {
      case CallPhase::Relaying:
        wait = prepareRelaying(now);
        break;
      case CallPhase::StopWordsToCaller:
        wait = prepareStopWords(now);
        break;
      case CallPhase::LastWordsToServer:
        wait = prepareLastWords(now);
        break;
      case CallPhase::Ended:
        break;
    }
    if (wait) {
      markServer(*wait);
      return wait;
    }
  }
  return std::nullopt;
}

std::optional<CallWait> CallRunner::Call::prepareRelaying(Millis now) {
  NodeOutput due;
  core_.tick(now, due);
  apply(due);
  if (server_ && server_->opening() && now >= connectDeadline_) {
    refused(server_->timedOut(), due);
    apply(due);
  }
  if (watch_.carrierLost && watch_.carrierLost()) {
    beginHangUp();
    return std::nullopt;
  }
  readGathered(now);
  boundServerBacklog(now);
  if (!writeWaiting() || (lineDropped_ && toLine_.empty())) {
    beginHangUp();
    return std::nullopt;
  }
  CallWait wait;
  wait.line = {lineFd_, lineEvents(now), 0};
  if (server_) wait.server = {server_->fd(), server_->events(!toServer_.empty()), 0};
  wait.deadline = nextDeadline(now, wait.line.events);
  return wait;
}

void CallRunner::Call::serve(short lineEvents, short serverEvents) {
  if (phase_ == CallPhase::Relaying) {
    if (lineEvents != 0 && !serveLine(lineEvents)) return beginHangUp();
    if (server_ && serverEvents != 0) serveServer(serverEvents);
  } else if (phase_ == CallPhase::LastWordsToServer && server_ &&
             (serverEvents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    std::string ignored, error;
    if (server_->read(ignored, error) == ReadResult::Closed) endLastWords();
  }
}

CallRunner::CallRunner(int lineFd, NodeCore& core, const LineWatch& watch)
    : call_(std::make_unique<Call>(lineFd, core, watch)) {
  call_->begin();
}

CallRunner::~CallRunner() = default;

std::optional<CallWait> CallRunner::prepare(Millis now) {
  return call_->prepare(now);
}

void CallRunner::serve(short lineEvents, short serverEvents) {
  call_->serve(lineEvents, serverEvents);
}

void CallRunner::stop() {
  call_->stop();
}

void CallRunner::waitFailed() {
  call_->beginHangUp();
}

CallEnding CallRunner::ending() const {
  return call_->ending();
}

int pollTimeout(Millis deadline, Millis now) {
  if (deadline < 0) return -1;
  return static_cast<int>(deadline > now ? deadline - now : 0);
}

Millis steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

CallEnding serveCaller(int lineFd, NodeCore& core, int stopFd, const LineWatch& watch) {
  CallRunner call(lineFd, core, watch);
  return serveUntilEnded(call, stopFd);
}

CallEnding serveUntilEnded(CallRunner& call, int stopFd) {
  bool stopSeen = stopFd < 0;
  for (;;) {
    const Millis now = steadyMillis();
    const std::optional<CallWait> wait = call.prepare(now);
    if (!wait) return call.ending();
    std::array<pollfd, 3> fds{wait->line, wait->server, pollfd{stopSeen ? -1 : stopFd, POLLIN, 0}};
    if (poll(fds.data(), fds.size(), pollTimeout(wait->deadline, now)) < 0) {
      if (errno != EINTR) call.waitFailed();
      continue;
    }
    if (fds[2].revents & POLLIN) {
      stopSeen = true;
      call.stop();
      continue;
    }
    call.serve(fds[0].revents, fds[1].revents);
  }
}

}  // namespace yarnwick::node
