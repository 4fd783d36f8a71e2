#include "platform/serial_transports.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "base/line_speed.h"

namespace yarnwick {
namespace {

// Raw bytes, 7 data bits with even parity and 1 stop bit; the parity of
// received bytes is not checked and no modem or flow-control line is watched.
// A pty cannot hold seven bits with parity and may refuse them: it carries
// eight, and the top bit is dropped in software both ways.
bool setLineDiscipline(int fd, int speed) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  settings.c_iflag &= ~static_cast<tcflag_t>(INPCK | ISTRIP | IXON | IXOFF | IXANY);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS7 | PARENB | CLOCAL | CREAD;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  ::cfsetispeed(&settings, speedCode(speed));
  ::cfsetospeed(&settings, speedCode(speed));
  if (::tcsetattr(fd, TCSANOW, &settings) == 0) return true;
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  return ::tcsetattr(fd, TCSANOW, &settings) == 0;
}

// DTR up, RTS down. A pty has no modem lines; that is no fault.
void setModemLines(int fd) {
  int dtr = TIOCM_DTR;
  int rts = TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &dtr);
  ::ioctl(fd, TIOCMBIC, &rts);
}

void dropModemLines(int fd) {
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIC, &lines);
}

// Blocking from here on: writes wait for the line instead of failing.
void makeBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool splitHostAndPort(std::string_view text, std::string& host, std::string& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) return false;
  host = std::string(text.substr(0, colon));
  port = std::string(text.substr(colon + 1));
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  return true;
}

}  // namespace

LineEnd openSerialDevice(const std::string& path, int speed) {
  // Opened without waiting for a carrier and without becoming the
  // controlling terminal of the program.
  LineEnd line;
  line.fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.fd < 0) return line;
  line.isTerminal = ::isatty(line.fd) != 0;
  if (line.isTerminal) {
    if (!setLineDiscipline(line.fd, speed)) {
      ::close(line.fd);
      line.fd = -1;
      return line;
    }
    setModemLines(line.fd);
  }
  makeBlocking(line.fd);
  return line;
}

LineEnd connectTcpLine(std::string_view hostAndPort) {
  LineEnd line;
  line.isSocket = true;
  std::string host;
  std::string port;
  if (!splitHostAndPort(hostAndPort, host, port)) return line;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return line;
  for (const addrinfo* a = found; a != nullptr && line.fd < 0; a = a->ai_next) {
    line.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (line.fd >= 0 && ::connect(line.fd, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(line.fd);
      line.fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (line.fd >= 0) {
    // Each line typed goes out at once, as it would on a serial line.
    const int on = 1;
    ::setsockopt(line.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return line;
}

LineEnd openLocalLinePair(int& farFd) {
  LineEnd line;
  line.isSocket = true;
  line.isLocalPair = true;
  std::array<int, 2> ends{-1, -1};
  farFd = -1;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) return line;
  line.fd = ends[0];
  farFd = ends[1];
  return line;
}

bool farEndGone(int errorCode) {
  switch (errorCode) {
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case EPIPE:
    case ETIMEDOUT:
    case ENXIO:
    case ENODEV:
      return true;
    default:
      return false;
  }
}

int sendAll(const LineEnd& line, std::string_view bytes,
            const std::function<void(int fd)>& awaitRoom) {
  // Its far end runs on this thread: a blocking write to a full pair would
  // wait for a reader that never gets to run.
  const int flags = MSG_NOSIGNAL | (line.isLocalPair ? MSG_DONTWAIT : 0);
  while (!bytes.empty()) {
    const ssize_t sent = line.isSocket ? ::send(line.fd, bytes.data(), bytes.size(), flags)
                                       : ::write(line.fd, bytes.data(), bytes.size());
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (line.isLocalPair && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        awaitRoom(line.fd);
        continue;
      }
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return 0;
}

int queuedForSending(const LineEnd& line) {
  int queued = 0;
  if (line.isLocalPair) return 0;
  if (::ioctl(line.fd, TIOCOUTQ, &queued) != 0 || queued < 0) return 0;
  return queued;
}

void hangUp(const LineEnd& line) {
  if (line.fd < 0) return;
  if (line.isTerminal) {
    ::tcdrain(line.fd);
    dropModemLines(line.fd);
  } else if (line.isSocket) {
    ::shutdown(line.fd, SHUT_WR);
  }
}

void closeLine(LineEnd& line) {
  if (line.fd >= 0) ::close(line.fd);
  line.fd = -1;
}

}  // namespace yarnwick
