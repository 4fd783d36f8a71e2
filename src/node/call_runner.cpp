/*
 * Runs one call from start to end in a single poll loop. Bytes read from the caller or the server
 * go into NodeCore, and apply() carries out each NodeOutput: it opens or closes the server
 * connection and queues bytes. The queues toLine_ and toServer_ hold what an end has not taken
 * yet, so the loop need not wait on a slow one. Every way out of the loop goes through hangUp(),
 * which tells the core and drops the server connection.
 */
#include "node/call_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "node/outgoing_bytes.h"
#include "node/tcp_dial.h"
#include "node/telnet_filter.h"

namespace yarnwick::node {
namespace {

constexpr Millis kConnectLimit = 10000;
constexpr Millis kCarrierCheck = 250;
constexpr std::size_t kReadSize = 4096;
// A host that stops taking data holds the caller back at this much.
constexpr std::size_t kServerLimit = 64 * 1024;

void makeNonBlocking(int fd) {
  // The flags already set are read first and kept; F_SETFL alone would replace them.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Writes what the descriptor takes now; false when the other end is gone.
bool writeSome(int fd, OutgoingBytes& pending) {
  while (!pending.empty()) {
    const std::string_view bytes = pending.next();
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could end
    // the process. The flag belongs to send(), which refuses anything but a socket, hence the
    // fallback to write() for a line that is a terminal or pipe.
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      pending.written(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full descriptor is no failure: the rest stays in pending until poll reports room again.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

enum class ReadResult { kData, kNothing, kClosed };

ReadResult readSome(int fd, std::string& into, std::string& error) {
  std::array<char, kReadSize> buffer{};
  const ssize_t n = read(fd, buffer.data(), buffer.size());
  if (n > 0) {
    into.assign(buffer.data(), static_cast<std::size_t>(n));
    return ReadResult::kData;
  }
  // An interrupted read counts as nothing read, since the next poll reports the same bytes again.
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return ReadResult::kNothing;
  }
  error = n == 0 ? "closed by remote host" : std::strerror(errno);
  return ReadResult::kClosed;
}

// Holds references to the core and the watch, so both must outlive it. It owns the server
// descriptor alone; the line and stop descriptors are left open.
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
  int pollTimeout(Millis now) const;
  bool serveLine(short events);
  void serveServer(short events);
  void hangUp();

  int lineFd_;
  NodeCore& core_;
  int stopFd_;
  const LineWatch& watch_;
  int serverFd_ = -1;
  bool lineDropped_ = false;  // the node has ended the call on its side
  bool connecting_ = false;
  Millis connectDeadline_ = 0;
  OutgoingBytes toLine_;
  OutgoingBytes toServer_;
  TelnetFilter telnet_;
};

void CallRunner::closeServer() {
  if (serverFd_ >= 0) close(serverFd_);
  serverFd_ = -1;
  connecting_ = false;
  // Bytes queued for this host must not go to the next one.
  toServer_.clear();
}

// Starts the connection without waiting for it; serveServer() or the deadline in run() settles it.
// On an immediate failure the core's message is appended to the output apply() is working on,
// which queues toCaller only after this returns.
void CallRunner::openServer(const HostAddress& address, NodeOutput& out) {
  closeServer();
  PendingConnection pending = startTcpConnection(address);
  if (pending.fd < 0) {
    NodeOutput failed;
    core_.serverFailed(pending.error, failed);
    out.toCaller += failed.toCaller;
    return;
  }
  serverFd_ = pending.fd;
  connecting_ = true;
  connectDeadline_ = steadyMillis() + kConnectLimit;
}

// The order matters: closing comes before opening, so one output can move the caller to another
// host, and toServer is queued last, only for a connection that is already established.
void CallRunner::apply(NodeOutput& out) {
  if (out.closeServer) closeServer();
  if (out.hangUpLine) lineDropped_ = true;
  if (out.openServer) openServer(*out.openServer, out);
  toLine_.add(watch_.telnet ? TelnetFilter::toCaller(out.toCaller) : out.toCaller);
  toLine_.capAt(OutgoingBytes::kCallerLimit);
  if (serverFd_ >= 0 && !connecting_) toServer_.add(out.toServer);
  // Emptied so that the caller can fill the same object again without repeating its effects, as
  // run() does with due.
  out = NodeOutput();
}

// The time to the nearest deadline, 0 for one already past, or -1, which makes poll wait without
// limit. At now 5000, with a core deadline of 5100 and a carrier check due at 5250, the result is
// 100.
int CallRunner::pollTimeout(Millis now) const {
  Millis wait = -1;
  auto consider = [&](Millis deadline) {
    const Millis left = deadline > now ? deadline - now : 0;
    if (wait < 0 || left < wait) wait = left;
  };
  if (const auto deadline = core_.nextDeadline()) consider(*deadline);
  if (connecting_) consider(connectDeadline_);
  if (watch_.carrierLost) consider(now + kCarrierCheck);
  return static_cast<int>(wait);
}

// Ends both sides of the call. The server connection is closed after apply() whatever the core
// asked for, and text still queued for the caller is dropped.
void CallRunner::hangUp() {
  // The caller's last lines ("quit") still go out before the connection closes.
  if (serverFd_ >= 0 && !connecting_) writeSome(serverFd_, toServer_);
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
      if (watch_.telnet) {
        std::string replies;
        bytes = telnet_.fromCaller(bytes, replies);
        // Telnet replies are queued as they are; text from the core goes through
        // TelnetFilter::toCaller in apply() instead.
        toLine_.add(replies);
      }
      NodeOutput out;
      core_.fromCaller(bytes, steadyMillis(), out);
      apply(out);
    }
  }
  if ((events & POLLOUT) && !writeSome(lineFd_, toLine_)) return false;
  // A hang-up with bytes still to read is seen once they have been read.
  return read || !(events & (POLLHUP | POLLERR));
}

void CallRunner::serveServer(short events) {
  NodeOutput out;
  if (connecting_) {
    // A pending connect reports its outcome, good or bad, as writability or an error;
    // finishTcpConnection tells which.
    if (!(events & (POLLOUT | POLLERR | POLLHUP))) return;
    const std::string error = finishTcpConnection(serverFd_);
    if (error.empty()) {
      // Cleared before apply(), which would otherwise discard the first lines the core has for the
      // server.
      connecting_ = false;
      core_.serverOpened(out);
    } else {
      closeServer();
      core_.serverFailed(error, out);
    }
    apply(out);
    return;
  }
  // A hang-up is handled by reading too, so data that came before the close is delivered first,
  // one block per pass, until read reports the end.
  if (events & (POLLIN | POLLHUP | POLLERR)) {
    std::string bytes, error;
    const ReadResult r = readSome(serverFd_, bytes, error);
    if (r == ReadResult::kData) core_.fromServer(bytes, steadyMillis(), out);
    if (r == ReadResult::kClosed) {
      closeServer();
      core_.serverClosed(error, out);
    }
    apply(out);
    return;
  }
  if ((events & POLLOUT) && !writeSome(serverFd_, toServer_)) {
    closeServer();
    core_.serverClosed("the host stopped taking data", out);
    apply(out);
  }
}

CallEnding CallRunner::run() {
  makeNonBlocking(lineFd_);
  if (watch_.telnet) toLine_.add(telnet_.greeting());
  NodeOutput opened;
  core_.lineOpened(steadyMillis(), opened);
  apply(opened);
  while (true) {
    // After the node's own hang-up the loop goes on until the last text for the caller has been
    // written.
    if (lineDropped_ && toLine_.empty()) {
      hangUp();
      return CallEnding::kCallerGone;
    }
    const Millis now = steadyMillis();
    NodeOutput due;
    core_.tick(now, due);
    apply(due);
    if (connecting_ && now >= connectDeadline_) {
      closeServer();
      core_.serverFailed("no answer", due);
      apply(due);
    }
    if (watch_.carrierLost && watch_.carrierLost()) {
      hangUp();
      return CallEnding::kCallerGone;
    }

    std::array<pollfd, 3> fds{};
    // The caller waits while the host is not taking what it sent.
    const short lineIn = toServer_.size() < kServerLimit ? POLLIN : 0;
    // POLLOUT is asked for only with bytes waiting, as an idle writable line would wake poll at
    // once. Hang-ups and errors are reported even when no event is asked for.
    fds[0] = {lineFd_, static_cast<short>(lineIn | (toLine_.empty() ? 0 : POLLOUT)), 0};
    fds[1] = {stopFd_, POLLIN, 0};
    short serverEvents = connecting_ ? POLLOUT : POLLIN;
    if (!connecting_ && !toServer_.empty()) serverEvents |= POLLOUT;
    // With no server the descriptor is -1, which poll skips, leaving revents at 0.
    fds[2] = {serverFd_, serverEvents, 0};
    if (poll(fds.data(), fds.size(), pollTimeout(now)) < 0 && errno != EINTR) {
      hangUp();
      return CallEnding::kCallerGone;
    }
    // Looked at before either end, so a steady flow of data cannot delay a stop.
    if (fds[1].revents & POLLIN) {
      hangUp();
      return CallEnding::kStopped;
    }
    if (fds[0].revents != 0 && !serveLine(fds[0].revents)) {
      hangUp();
      return CallEnding::kCallerGone;
    }
    if (serverFd_ >= 0 && fds[2].revents != 0) serveServer(fds[2].revents);
  }
}

}  // namespace

// The steady clock does not jump when the system time is set, so deadlines made from it hold.
Millis steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Blocks until the call is over.
CallEnding serveCaller(int lineFd, NodeCore& core, int stopFd, const LineWatch& watch) {
  CallRunner runner(lineFd, core, stopFd, watch);
  return runner.run();
}

}  // namespace yarnwick::node
