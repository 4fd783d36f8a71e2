#include "support/loopback_name_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <thread>

namespace yarnwick::testing {
namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr int kNameServerPort = 53;

std::atomic<int> answers{0};

// The answer to a query: its header and question, marked as a response
// ("QR", recursion available) with RCODE 3, no such name, and no records.
//   header: ID(2) FLAGS(2) QDCOUNT(2) ANCOUNT(2) NSCOUNT(2) ARCOUNT(2)
//   question: NAME (labels, each its length and bytes, up to a zero) TYPE(2) CLASS(2)
std::optional<std::size_t> answerInPlace(std::array<unsigned char, 512>& packet,
                                         std::size_t length) {
  if (length < kHeaderSize || (packet[2] & 0x80) != 0) return std::nullopt;  // no query
  if (packet[4] != 0 || packet[5] != 1) return std::nullopt;  // one question, as resolvers ask
  std::size_t at = kHeaderSize;
  while (at < length && packet[at] != 0) {
    if ((packet[at] & 0xc0) != 0) return std::nullopt;  // no compression in a question
    at += 1 + packet[at];
  }
  const std::size_t end = at + 1 + 4;
  if (end > length) return std::nullopt;
  packet[2] |= 0x80;
  packet[3] = static_cast<unsigned char>(0x80 | 3);
  for (std::size_t count = 6; count < kHeaderSize; ++count) packet[count] = 0;
  return end;
}

void serve(int fd) {
  std::array<unsigned char, 512> packet{};
  for (;;) {
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t got = ::recvfrom(fd, packet.data(), packet.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (got < 0) continue;
    const std::optional<std::size_t> size = answerInPlace(packet, static_cast<std::size_t>(got));
    if (!size) continue;
    ::sendto(fd, packet.data(), *size, 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
    ++answers;
  }
}

// 127.A.B.C from the process id (at most 22 bits on Linux): never 127.0.0.1,
// which other programs may use.
in_addr addressOfThisProcess() {
  const auto pid = static_cast<std::uint32_t>(::getpid());
  in_addr address{};
  address.s_addr = htonl((127U << 24) | ((pid + 2) & 0xffffffU));
  return address;
}

std::string start() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kNameServerPort);
  address.sin_addr = addressOfThisProcess();
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return "";
  }
  // It serves until the process ends; nothing waits for it.
  std::thread(serve, fd).detach();
  std::array<char, INET_ADDRSTRLEN> text{};
  ::inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size());
  return text.data();
}

}  // namespace

std::string loopbackNameServer() {
  static const std::string address = start();
  return address;
}

int loopbackNameServerAnswers() {
  return answers.load();
}

}  // namespace yarnwick::testing
