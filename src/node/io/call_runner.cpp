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

#include "node/call/call_record.h"
#include "node/call/line_pace.h"
#include "node/call/outgoing_bytes.h"
#include "node/call/server_backlog.h"
#include "node/io/descriptor_io.h"
#include "node/io/server_connection.h"
#include "node/io/telnet_filter.h"

namespace yarnwick::node {
namespace {

constexpr Millis kConnectLimit = 10000;
constexpr Millis kCarrierCheck = 250;
constexpr int kLastChunks = 64;           // read from the line after a hang-up
constexpr Millis kLastWordsLimit = 1000;  // for the server to take the last lines
// For the caller to take the node's last words when the node stops: with
// the server's last lines, the stop stays well inside two seconds.
constexpr Millis kStopWordsLimit = 300;
constexpr std::string_view kStopReason = "node shutting down";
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

// Where a call stands: relaying, or on its way out, each step of the way
// out bounded in time.
enum class Phase {
  Relaying,
  StopWordsToCaller,  // the node stops: its words to the caller go first
  LastWordsToServer,  // the caller's last lines reach the server
  Ended,
};

}  // namespace

struct CallRunner::Call {
  Call(int lineFd, NodeCore& core, const LineWatch& watch)
      : lineFd_(lineFd), core_(core), watch_(watch) {}
  ~Call() { closeServer(); }

  void begin();
  std::optional<CallWait> prepare(Millis now);
  void serve(short lineEvents, short serverEvents);
  void stop();
  void beginHangUp();
  CallEnding ending() const { return ending_; }

 private:
  // A wait, or nothing when this phase is over and the next one is asked.
  std::optional<CallWait> prepareRelaying(Millis now);
  std::optional<CallWait> prepareStopWords(Millis now);
  std::optional<CallWait> prepareLastWords(Millis now);
  void apply(NodeOutput& out);
  void openServer(const HostAddress& address, NodeOutput& out);
  void closeServer();
  // The opening failed: the server goes and the caller is told why.
  void refused(const OpenStep& step, NodeOutput& out);
  bool serverOpen() const;  // open and past its opening
  // lineEvents: what the line is watched for, less what its pace holds back.
  Millis nextDeadline(Millis now, short lineEvents) const;
  bool gathering() const { return gatherUntil_ != 0; }
  // While gathering, the server's socket reads as readable only once more
  // than a small read waits (a low-water mark); the mark follows a change.
  void followLowWater(bool wasGathering);
  void stopGathering();
  bool serveLine(short events);
  void serveServer(short events);
  // Once the gathering time is over the server has most likely sent more:
  // it is read without asking the kernel first.
  void readGathered(Millis now);
  // Writes what waits toward both sides now; the kernel is asked whether
  // a side takes more only when a write left bytes over. False when the
  // caller has gone.
  bool writeWaiting();
  void writeToServer();
  // Ends the call when the server has stopped taking what waits for it.
  void boundServerBacklog(Millis now);
  // The line's events asked of poll, as far as its pace lets bytes through.
  short lineEvents(Millis now);
  void startLastWords();
  void endLastWords();
  void finishHangUp();
  // The call's last line in the operator's log.
  void logEnd(std::string_view reason);
  void readRestOfLine();
  void takeFromCaller(std::string bytes);
  // Says in the wait which server descriptor is open (CallWait::serverId).
  void markServer(CallWait& wait);

  int lineFd_;
  NodeCore& core_;
  const LineWatch& watch_;
  std::unique_ptr<ServerConnection> server_;
  Phase phase_ = Phase::Relaying;
  Millis phaseUntil_ = 0;    // when the phase on the way out is over
  bool serverShut_ = false;  // the server has been told nothing more comes
  CallEnding ending_ = CallEnding::CallerGone;
  bool lineDropped_ = false;  // the node has ended the call on its side
  Millis connectDeadline_ = 0;
  // Until then (0: not gathering) the server's bytes are left to gather in
  // the socket, so that the caller's line, and the client at its other end,
  // wake once for several of the server's lines and not once for each.
  Millis gatherUntil_ = 0;
  Millis answerUntil_ = 0;  // see kAnswerWindow
  OutgoingBytes toLine_;
  OutgoingBytes toServer_;
  ServerBacklog backlog_;
  TelnetFilter telnet_;
  CallRecord record_;
  LinePace toCallerPace_;
  LinePace fromCallerPace_;
  std::string hangUpWhy_;  // why the node dropped the line
  std::uint64_t serverId_ = 0;
  int markedServerFd_ = -1;  // the server's descriptor when serverId_ was last given
};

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

// What the caller sent before it went is handled before the call ends: a
// "quit" and the hang-up can arrive together.
void CallRunner::Call::readRestOfLine() {
  for (int chunk = 0; chunk < kLastChunks; ++chunk) {
    std::string bytes, error;
    if (readSome(lineFd_, bytes, error) != ReadResult::Data) return;
    takeFromCaller(std::move(bytes));
  }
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

// The way out of a call, one bounded phase after another. A hang-up first
// reads what the caller sent before it went (a "quit" and the hang-up can
// arrive together), then gives the server its last lines.
void CallRunner::Call::beginHangUp() {
  if (phase_ != Phase::Relaying) return;
  readRestOfLine();
  startLastWords();
}

void CallRunner::Call::stop() {
  if (phase_ != Phase::Relaying) return;
  ending_ = CallEnding::Stopped;
  if (!watch_.announceStop) return beginHangUp();
  NodeOutput out;
  core_.stopping(kStopReason, out);
  apply(out);
  phase_ = Phase::StopWordsToCaller;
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
  phase_ = Phase::LastWordsToServer;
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
  phase_ = Phase::Ended;
  if (ending_ == CallEnding::Stopped) {
    logEnd(kStopReason);
  } else if (lineDropped_) {
    logEnd("the node hung up: " + hangUpWhy_);
  } else {
    logEnd("caller hung up");
  }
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

void CallRunner::Call::logEnd(std::string_view reason) {
  if (watch_.log) watch_.log(callEndedLine(record_, steadyMillis(), reason));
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
  while (phase_ != Phase::Ended) {
    std::optional<CallWait> wait;
    switch (phase_) {
      case Phase::Relaying:
        wait = prepareRelaying(now);
        break;
      case Phase::StopWordsToCaller:
        wait = prepareStopWords(now);
        break;
      case Phase::LastWordsToServer:
        wait = prepareLastWords(now);
        break;
      case Phase::Ended:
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
  if (phase_ == Phase::Relaying) {
    if (lineEvents != 0 && !serveLine(lineEvents)) return beginHangUp();
    if (server_ && serverEvents != 0) serveServer(serverEvents);
  } else if (phase_ == Phase::LastWordsToServer && server_ &&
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
