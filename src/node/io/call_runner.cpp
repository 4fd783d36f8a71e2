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
#include <utility>

#include "node/call/outgoing_bytes.h"
#include "node/io/descriptor_io.h"
#include "node/io/server_connection.h"
#include "node/io/telnet_filter.h"

namespace yarnwick::node {
namespace {

constexpr Millis kConnectLimit = 10000;
constexpr Millis kCarrierCheck = 250;
constexpr int kLastChunks = 64;           // read from the line after a hang-up
constexpr Millis kLastWordsLimit = 1000;  // for the server to take the last lines
// A host that stops taking data holds the caller back at this much.
constexpr std::size_t kServerLimit = std::size_t{64} * 1024;
// A read from the server smaller than this says the server sends little:
// what comes next is gathered (see LineWatch::gather). A server that sends
// more is read as fast as it sends.
constexpr std::size_t kSmallRead = 2048;
// For this long after the caller sent something, the server is read at
// once: its answer may take a round trip to come.
constexpr Millis kAnswerWindow = 1000;

void makeNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

class CallRunner {
 public:
  CallRunner(int lineFd, NodeCore& core, int stopFd, const LineWatch& watch)
      : lineFd_(lineFd), core_(core), stopFd_(stopFd), watch_(watch) {}
  ~CallRunner() { closeServer(); }

  CallEnding run();

 private:
  void apply(NodeOutput& out);
  void openServer(const HostAddress& address, NodeOutput& out);
  void closeServer();
  // The opening failed: the server goes and the caller is told why.
  void refused(const OpenStep& step, NodeOutput& out);
  bool serverOpen() const;  // open and past its opening
  int pollTimeout(Millis now) const;
  bool gathering(Millis now) const { return serverOpen() && now < gatherUntil_; }
  // The events asked of the server now: none for reading while gathering.
  short serverEvents(Millis now) const;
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
  void hangUp();
  void readRestOfLine();
  void takeFromCaller(std::string bytes);
  void flushToServer();

  int lineFd_;
  NodeCore& core_;
  int stopFd_;
  const LineWatch& watch_;
  std::unique_ptr<ServerConnection> server_;
  bool lineDropped_ = false;  // the node has ended the call on its side
  Millis connectDeadline_ = 0;
  // Until then the server's bytes are left to gather in the socket, so that
  // the caller's line, and the client at its other end, wake once for
  // several of the server's lines and not once for each.
  Millis gatherUntil_ = 0;
  Millis answerUntil_ = 0;  // see kAnswerWindow
  OutgoingBytes toLine_;
  OutgoingBytes toServer_;
  TelnetFilter telnet_;
};

void CallRunner::closeServer() {
  server_.reset();
  toServer_.clear();
}

bool CallRunner::serverOpen() const {
  return server_ && !server_->opening();
}

void CallRunner::openServer(const HostAddress& address, NodeOutput& out) {
  closeServer();
  std::string error;
  server_ = openServerConnection(address, error);
  if (!server_) {
    NodeOutput failed;
    core_.serverFailed(error, failed);
    out.toCaller += failed.toCaller;
    return;
  }
  connectDeadline_ = steadyMillis() + kConnectLimit;
}

void CallRunner::refused(const OpenStep& step, NodeOutput& out) {
  closeServer();
  if (step.kind == OpenStep::Kind::kRefused) core_.tlsFailed(step.reason, out);
  if (step.kind == OpenStep::Kind::kFailed) core_.serverFailed(step.reason, out);
}

void CallRunner::apply(NodeOutput& out) {
  if (out.closeServer) closeServer();
  if (out.hangUpLine) lineDropped_ = true;
  if (out.openServer) openServer(*out.openServer, out);
  if (watch_.telnet) {
    toLine_.add(TelnetFilter::toCaller(out.toCaller));
  } else {
    toLine_.add(out.toCaller);
  }
  toLine_.capAt(OutgoingBytes::kCallerLimit);
  if (serverOpen()) toServer_.add(out.toServer);
  out = NodeOutput();
}

int CallRunner::pollTimeout(Millis now) const {
  Millis wait = -1;
  auto consider = [&](Millis deadline) {
    const Millis left = deadline > now ? deadline - now : 0;
    if (wait < 0 || left < wait) wait = left;
  };
  if (const auto deadline = core_.nextDeadline()) consider(*deadline);
  if (server_ && server_->opening()) consider(connectDeadline_);
  if (watch_.carrierLost) consider(now + kCarrierCheck);
  if (gathering(now)) consider(gatherUntil_);
  return static_cast<int>(wait);
}

short CallRunner::serverEvents(Millis now) const {
  if (!server_) return 0;
  const short events = server_->events(!toServer_.empty());
  return gathering(now) ? static_cast<short>(events & ~POLLIN) : events;
}

// What the caller sent before it went is handled before the call ends: a
// "quit" and the hang-up can arrive together.
void CallRunner::readRestOfLine() {
  for (int chunk = 0; chunk < kLastChunks; ++chunk) {
    std::string bytes, error;
    if (readSome(lineFd_, bytes, error) != ReadResult::kData) return;
    takeFromCaller(std::move(bytes));
  }
}

void CallRunner::takeFromCaller(std::string bytes) {
  if (watch_.telnet) {
    std::string replies;
    bytes = telnet_.fromCaller(bytes, replies);
    toLine_.add(replies);
  }
  NodeOutput out;
  core_.fromCaller(bytes, steadyMillis(), out);
  // The server's answer to what the caller just sent is passed on at once.
  if (!out.toServer.empty()) {
    gatherUntil_ = 0;
    answerUntil_ = steadyMillis() + kAnswerWindow;
  }
  apply(out);
}

// The caller's last lines reach the server before the connection closes.
// The server's own answer is read and dropped: closing a socket with
// unread data resets the connection, and the server may lose what it had
// not yet taken.
void CallRunner::flushToServer() {
  if (!serverOpen()) return;
  const Millis until = steadyMillis() + kLastWordsLimit;
  bool shut = false;
  for (Millis now = steadyMillis(); now < until; now = steadyMillis()) {
    if (!toServer_.empty() && !server_->write(toServer_)) return;
    if (toServer_.empty() && !std::exchange(shut, true)) shutdown(server_->fd(), SHUT_WR);
    pollfd fd{server_->fd(), server_->events(!toServer_.empty()), 0};
    if (poll(&fd, 1, static_cast<int>(until - now)) <= 0) return;
    std::string ignored, error;
    if ((fd.revents & (POLLIN | POLLHUP | POLLERR)) &&
        server_->read(ignored, error) == ReadResult::kClosed) {
      return;
    }
  }
}

void CallRunner::hangUp() {
  readRestOfLine();
  flushToServer();
  NodeOutput out;
  core_.callerHungUp(out);
  apply(out);
  closeServer();
  toLine_.clear();
}

// False when the caller has gone.
bool CallRunner::serveLine(short events) {
  bool read = false;
  if (events & POLLIN) {
    std::string bytes, error;
    const ReadResult r = readSome(lineFd_, bytes, error);
    if (r == ReadResult::kClosed) return false;
    if (r == ReadResult::kData) {
      read = true;
      takeFromCaller(std::move(bytes));
    }
  }
  // A hang-up with bytes still to read is seen once they have been read.
  return read || !(events & (POLLHUP | POLLERR));
}

void CallRunner::serveServer(short events) {
  NodeOutput out;
  if (server_->opening()) {
    OpenStep step = server_->finish(events);
    if (step.kind == OpenStep::Kind::kPending) return;
    if (step.kind == OpenStep::Kind::kOpen) {
      core_.serverOpened(steadyMillis(), out);
    } else {
      refused(step, out);
    }
    apply(out);
    return;
  }
  if (events & (POLLIN | POLLHUP | POLLERR)) {
    std::string bytes, error;
    const ReadResult r = server_->read(bytes, error);
    if (r == ReadResult::kData) {
      const Millis now = steadyMillis();
      if (watch_.gather > 0 && bytes.size() < kSmallRead && now >= answerUntil_) {
        gatherUntil_ = now + watch_.gather;
      }
      core_.fromServer(bytes, now, out);
    }
    if (r == ReadResult::kClosed) {
      closeServer();
      core_.serverClosed(error, out);
    }
    apply(out);
  }
}

void CallRunner::readGathered(Millis now) {
  if (gatherUntil_ == 0 || now < gatherUntil_ || !serverOpen()) return;
  gatherUntil_ = 0;
  serveServer(POLLIN);
}

void CallRunner::writeToServer() {
  if (server_->write(toServer_)) return;
  NodeOutput out;
  closeServer();
  core_.serverClosed("the host stopped taking data", out);
  apply(out);
}

bool CallRunner::writeWaiting() {
  if (serverOpen() && !toServer_.empty()) writeToServer();
  return toLine_.empty() || writeSome(lineFd_, toLine_);
}

CallEnding CallRunner::run() {
  makeNonBlocking(lineFd_);
  if (watch_.telnet) toLine_.add(telnet_.greeting());
  NodeOutput opened;
  core_.lineOpened(steadyMillis(), opened);
  apply(opened);
  while (true) {
    const Millis now = steadyMillis();
    NodeOutput due;
    core_.tick(now, due);
    apply(due);
    if (server_ && server_->opening() && now >= connectDeadline_) {
      refused(server_->timedOut(), due);
      apply(due);
    }
    if (watch_.carrierLost && watch_.carrierLost()) {
      hangUp();
      return CallEnding::kCallerGone;
    }
    readGathered(now);
    if (!writeWaiting() || (lineDropped_ && toLine_.empty())) {
      hangUp();
      return CallEnding::kCallerGone;
    }

    std::array<pollfd, 3> fds{};
    // The caller waits while the host is not taking what it sent.
    const short lineIn = toServer_.size() < kServerLimit ? POLLIN : 0;
    fds[0] = {lineFd_, static_cast<short>(lineIn | (toLine_.empty() ? 0 : POLLOUT)), 0};
    fds[1] = {stopFd_, POLLIN, 0};
    fds[2] = {server_ ? server_->fd() : -1, serverEvents(now), 0};
    if (poll(fds.data(), fds.size(), pollTimeout(now)) < 0 && errno != EINTR) {
      hangUp();
      return CallEnding::kCallerGone;
    }
    if (fds[1].revents & POLLIN) {
      hangUp();
      return CallEnding::kStopped;
    }
    if (fds[0].revents != 0 && !serveLine(fds[0].revents)) {
      hangUp();
      return CallEnding::kCallerGone;
    }
    if (server_ && fds[2].revents != 0) serveServer(fds[2].revents);
  }
}

}  // namespace

Millis steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

CallEnding serveCaller(int lineFd, NodeCore& core, int stopFd, const LineWatch& watch) {
  CallRunner runner(lineFd, core, stopFd, watch);
  return runner.run();
}

}  // namespace yarnwick::node
