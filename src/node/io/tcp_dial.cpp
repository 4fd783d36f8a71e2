/*
 * Brings up an outgoing TCP connection in steps driven by poll events. A numeric host goes
 * straight to connectTo(); a name first waits on lookup_, whose answer step() passes to
 * connectTo(). While lookup_ is set, fd() and events() speak for the lookup, then for the socket.
 */
#include "node/io/tcp_dial.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace yarnwick::node {

TcpDial::TcpDial(const HostAddress& address, const NameLookup& lookup) {
  if (std::optional<LookupAnswer> numeric = numericLookup(address.host, address.port)) {
    connectTo(*numeric);
    return;
  }
  lookup_ = std::make_unique<HostLookup>(address.host, address.port, lookup);
  if (std::optional<LookupAnswer> answer = lookup_->answer()) {
    connectTo(*answer);  // the lookup could not even start
    lookup_.reset();
  }
}

TcpDial::~TcpDial() {
  if (fd_ >= 0) close(fd_);
}

int TcpDial::fd() const {
  return lookup_ ? lookup_->fd() : fd_;
}

short TcpDial::events() const {
  return lookup_ ? POLLIN : POLLOUT;
}

// Tries the addresses in turn until one connection is on its way.
void TcpDial::connectTo(const LookupAnswer& answer) {
  // The lookup's reason stands if there are no addresses; otherwise each failing address
  // overwrites it and the last one's is told.
  error_ = answer.error;
  for (const ResolvedAddress& a : answer.addresses) {
    const int fd = socket(a.family, a.socketType | SOCK_NONBLOCK | SOCK_CLOEXEC, a.protocol);
    if (fd < 0) {
      error_ = std::strerror(errno);
      continue;
    }
    // EINPROGRESS means the connect is under way; step() reads its result later.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0 ||
        errno == EINPROGRESS) {
      fd_ = fd;
      error_.clear();
      return;
    }
    error_ = std::strerror(errno);
    close(fd);
  }
  state_ = State::Failed;
}

TcpDial::State TcpDial::step(short revents) {
  if (state_ != State::Pending) return state_;
  if (lookup_) {
    std::optional<LookupAnswer> answer = lookup_->answer();
    if (!answer) return state_;
    connectTo(*answer);
    lookup_.reset();
    return state_;
  }
  if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return state_;
  // Waking up does not mean connected: a refused connect wakes poll too, and SO_ERROR tells the
  // two apart.
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    error_ = std::strerror(error);
    state_ = State::Failed;
    return state_;
  }
  const int on = 1;
  // Small writes go out at once instead of waiting for earlier ones to be acknowledged.
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  state_ = State::Connected;
  return state_;
}

int TcpDial::release() {
  // The -1 left behind keeps the destructor from closing the caller's socket.
  return std::exchange(fd_, -1);
}

}  // namespace yarnwick::node
