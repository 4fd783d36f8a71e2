#include "node/io/descriptor_io.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace yarnwick::node {
namespace {

// A flood is taken in steps of this much: each read of the server is one
// step of the call (and, in the client, one pass through its sleep).
constexpr std::size_t kReadSize = 16384;

}  // namespace

bool writeSome(int fd, OutgoingBytes& pending, std::size_t limit) {
  while (!pending.empty() && limit > 0) {
    const std::string_view bytes = pending.next().substr(0, limit);
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      pending.written(static_cast<std::size_t>(n));
      limit -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

ReadResult readSome(int fd, std::string& into, std::string& error, std::size_t limit) {
  // Kept per thread: a read does not clear a buffer the kernel fills anyway.
  thread_local std::array<char, kReadSize> buffer{};
  const ssize_t n = read(fd, buffer.data(), std::min(buffer.size(), limit));
  if (n > 0) {
    into.assign(buffer.data(), static_cast<std::size_t>(n));
    return ReadResult::Data;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return ReadResult::Nothing;
  }
  error = n == 0 ? "closed by remote host" : std::strerror(errno);
  return ReadResult::Closed;
}

void setReadLowWater(int fd, int bytes) {
  setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes);
}

}  // namespace yarnwick::node
