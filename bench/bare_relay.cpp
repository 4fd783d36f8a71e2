// A relay that does nothing but wake for each paced line and pass it on: a
// node thread that logs in to the flood server, reads its lines (gathering
// them for the gathering time, if one is given) and passes them over a socket
// pair, and a main thread that sleeps on that pair and the keyboard and
// writes what came to its terminal as it is: two wakes a line.
// No parsing, no screen. With "one-thread" the main thread reads the server
// itself, one wake a line, as Yarnwick's default set-up wakes: the floor
// under the client's paced figure.
//
//   bare-relay PORT [GATHER_MS [one-thread]]   (the flood server on 127.0.0.1:PORT)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

constexpr std::size_t kBlock = 32768;
// A read shorter than this means the server is quiet: its next lines are
// gathered, as the node does.
constexpr ssize_t kSmallRead = 2048;

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

int connectToFloodServer(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("bare-relay: connect");
    std::exit(1);
  }
  return fd;
}

// The node's side: a quiet server is read once per gathering time, without a
// poll first; a busy one as soon as it has sent something.
void relayServer(int server, int link, int gatherMs) {
  std::array<char, kBlock> block{};
  bool quiet = false;
  for (;;) {
    if (quiet) {
      poll(nullptr, 0, gatherMs);
    } else {
      pollfd wait{server, POLLIN, 0};
      if (poll(&wait, 1, -1) < 0) break;
    }
    const ssize_t n = recv(server, block.data(), block.size(), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (n > 0 && !writeAll(link, block.data(), static_cast<std::size_t>(n))) break;
    // Nothing after the gathering time: wait for the server again, untimed.
    quiet = gatherMs > 0 && n > 0 && n < kSmallRead;
  }
  close(link);
}

}  // namespace

// The main thread sleeps on the server and the keyboard and writes what the
// server sent to the terminal, with no thread in between.
int relayAlone(int server) {
  std::array<char, kBlock> block{};
  std::array<pollfd, 2> waits{{{server, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
  for (;;) {
    if (poll(waits.data(), waits.size(), -1) < 0) return 1;
    if (waits[1].revents != 0 && read(STDIN_FILENO, block.data(), block.size()) <= 0) return 0;
    if (waits[0].revents == 0) continue;
    const ssize_t n = recv(server, block.data(), block.size(), MSG_DONTWAIT);
    if (n == 0) return 0;
    if (n > 0 && !writeAll(STDOUT_FILENO, block.data(), static_cast<std::size_t>(n))) return 1;
  }
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: bare-relay PORT [GATHER_MS [one-thread]]\n", stderr);
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int gatherMs = argc > 2 ? std::atoi(argv[2]) : 0;
  const int server = connectToFloodServer(port);
  constexpr std::string_view kLogin = "NICK joe\r\nUSER joe 0 * :joe\r\n";
  if (!writeAll(server, kLogin.data(), kLogin.size())) return 1;
  if (argc > 3 && std::string_view(argv[3]) == "one-thread") return relayAlone(server);
  std::array<int, 2> pair{};
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair.data()) != 0) return 1;
  std::thread node(relayServer, server, pair[1], gatherMs);
  node.detach();

  std::array<char, kBlock> block{};
  std::array<pollfd, 2> waits{{{pair[0], POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}}};
  for (;;) {
    if (poll(waits.data(), waits.size(), -1) < 0) return 1;
    if (waits[1].revents != 0 && read(STDIN_FILENO, block.data(), block.size()) <= 0) return 0;
    if (waits[0].revents == 0) continue;
    const ssize_t n = recv(pair[0], block.data(), block.size(), MSG_DONTWAIT);
    if (n == 0) return 0;
    if (n > 0 && !writeAll(STDOUT_FILENO, block.data(), static_cast<std::size_t>(n))) return 1;
  }
}
