#pragma once
// A caller on the node's TCP line, from 127.0.0.1 or from another loopback
// address of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "line_io.h"

namespace yarnwick::node::testing {

// A socket to 127.0.0.1:port whose own end is bound to `from`.
inline int connectFrom(const char* from, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from, &local.sin_addr);
  sockaddr_in node{};
  node.sin_family = AF_INET;
  node.sin_port = htons(static_cast<std::uint16_t>(port));
  node.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&node), sizeof node) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct TcpCaller {
  explicit TcpCaller(int port, const char* from = "127.0.0.1")
      : fd(connectFrom(from, port)), heard(fd) {}
  ~TcpCaller() {
    if (fd >= 0) close(fd);
  }
  TcpCaller(const TcpCaller&) = delete;
  TcpCaller& operator=(const TcpCaller&) = delete;
  void dialToHost(const std::string& host = "irc") {
    writeAll(fd, "ATDT5551234\r");
    heard.until("Which Host? ");
    writeAll(fd, "telnet" + host + " 6667\r");
  }
  int fd;
  Receiver heard;
};

}  // namespace yarnwick::node::testing
