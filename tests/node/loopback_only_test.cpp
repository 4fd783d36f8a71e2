// The tests run where only the loopback interface exists (scripts/test.sh
// runs them through scripts/loopback-only.sh): anything a test, or a server
// it starts, sends beyond 127.0.0.1 fails at once instead of leaving the
// machine. The wrapper says in YARNWICK_LOOPBACK_ONLY where the tests run:
// "namespace", or "unavailable: WHY" where no private network could be had.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "irc_server_process.h"
#include "line_io.h"
#include "support/loopback_name_server.h"

namespace yarnwick::node::testing {
namespace {

class LoopbackOnly : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* where = std::getenv("YARNWICK_LOOPBACK_ONLY");
    const std::string state = where != nullptr ? where : "";
    if (state.rfind("unavailable", 0) == 0) {
      GTEST_SKIP() << "the tests use the machine's network here (" << state << ")";
    }
  }
  static constexpr const char* kHint =
      "not in a network of its own: run the tests through scripts/loopback-only.sh";
};

TEST_F(LoopbackOnly, TheOnlyInterfaceIsLoopback) {
  std::vector<std::string> names;
  struct if_nameindex* interfaces = ::if_nameindex();
  ASSERT_NE(interfaces, nullptr) << std::strerror(errno);
  for (const struct if_nameindex* i = interfaces; i->if_index != 0; ++i)
    names.emplace_back(i->if_name);
  ::if_freenameindex(interfaces);
  EXPECT_EQ(names, std::vector<std::string>{"lo"}) << kHint;
}

struct Destination {
  int family;
  const char* address;
};

// A connect() of a UDP socket only picks the route: nothing is sent.
int connectUdp(const Destination& to) {
  const int fd = ::socket(to.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_storage address{};
  socklen_t length = 0;
  if (to.family == AF_INET) {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(9);
    ::inet_pton(AF_INET, to.address, &v4->sin_addr);
    length = sizeof *v4;
  } else {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(9);
    ::inet_pton(AF_INET6, to.address, &v6->sin6_addr);
    length = sizeof *v6;
  }
  const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
  const int error = errno;
  ::close(fd);
  return result == 0 ? 0 : error;
}

TEST_F(LoopbackOnly, OnlyLoopbackAddressesCanBeReached) {
  // The documentation addresses of both families stand for the world.
  for (const Destination& far :
       {Destination{AF_INET, "192.0.2.1"}, Destination{AF_INET6, "2001:db8::1"}}) {
    const int error = connectUdp(far);
    EXPECT_STREQ(std::strerror(error), "Network is unreachable") << far.address << ": " << kHint;
  }
  for (const Destination& near :
       {Destination{AF_INET, "127.0.0.1"}, Destination{AF_INET6, "::1"}}) {
    EXPECT_EQ(connectUdp(near), 0) << near.address << ": " << std::strerror(connectUdp(near));
  }
}

// ircd-hybrid looks up every client that connects and cannot be told not
// to; the copy the tests run asks only their own name server on loopback,
// which answers at once (or the look-up would wait for its time-out).
TEST(ServersStayOnLoopback, IrcdHybridAsksOnlyTheTestsOwnNameServer) {
  if (!serverInstalled(ServerKind::Hybrid)) GTEST_SKIP() << "no ircd-hybrid here (or not root)";
  IrcServerProcess server(ServerKind::Hybrid);
  const int answeredBefore = yarnwick::testing::loopbackNameServerAnswers();
  const int fd = connectLoopback(server.port());
  ASSERT_GE(fd, 0) << server.log();
  Receiver from(fd);
  from.until("*** Looking up your hostname");
  from.until("*** Couldn't look up your hostname", 3000);
  EXPECT_GT(yarnwick::testing::loopbackNameServerAnswers(), answeredBefore);
  ::close(fd);
}

}  // namespace
}  // namespace yarnwick::node::testing
