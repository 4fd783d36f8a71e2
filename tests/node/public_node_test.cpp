// The node as a terminal server open to callers it does not know: a line
// is not held by silence, and no address takes every line.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "line_io.h"
#include "node_process.h"
#include "tcp_caller.h"

namespace yarnwick::node {
namespace {

using testing::NodeProcess;
using testing::Receiver;
using testing::TcpCaller;
using testing::writeAll;

// Answers AT with OK: a line of the node's has taken the caller.
bool served(TcpCaller& caller) {
  writeAll(caller.fd, "AT\r");
  return caller.heard.until("OK\r\n", 3000) == "AT\r\r\nOK\r\n";
}

// A listening node whose host "irc" is a socket of the test's.
struct NodeAndHost {
  explicit NodeAndHost(std::vector<std::string> options)
      : listener(testing::listenOnLoopback(hostPort)), node(withHost(std::move(options))) {}
  ~NodeAndHost() { close(listener); }
  NodeAndHost(const NodeAndHost&) = delete;
  NodeAndHost& operator=(const NodeAndHost&) = delete;

  std::vector<std::string> withHost(std::vector<std::string> options) const {
    options.insert(options.end(), {"--listen", "127.0.0.1:0", "--host",
                                   "irc=127.0.0.1:" + std::to_string(hostPort)});
    return options;
  }
  // The host's end of the caller's IRC connection.
  int hostAccepts() const { return testing::acceptWithin(listener); }

  int hostPort = 0;
  int listener;
  NodeProcess node;
  int port = node.listeningPort();
};

TEST(ListeningNodeLimits, SilentCallersAreHungUpInTimeAndAQuietIrcCallIsNot) {
  NodeAndHost setup({"--idle", "1"});
  const int port = setup.port;
  ASSERT_GT(port, 0);

  TcpCaller relaying(port);
  relaying.dialToHost();
  const int host = setup.hostAccepts();
  ASSERT_GE(host, 0);
  relaying.heard.until("connect\r\n");

  TcpCaller silent(port);
  TcpCaller atPrompt(port);
  writeAll(atPrompt.fd, "ATDT5551234\r");
  atPrompt.heard.until("Which Host? ");

  EXPECT_EQ(silent.heard.until("NO CARRIER\r\n", 4000), "\r\nNO CARRIER\r\n");
  EXPECT_TRUE(silent.heard.ends(2000)) << "the silent caller is hung up";
  EXPECT_EQ(atPrompt.heard.until("NO CARRIER\r\n", 4000),
            "\r\n%Idle timeout - no input for 1 second\r\n\r\nNO CARRIER\r\n");
  EXPECT_TRUE(atPrompt.heard.ends(2000)) << "the caller silent at the prompt is hung up";

  EXPECT_FALSE(relaying.heard.ends(1500))
      << "an IRC call is not hung up for quiet: " << relaying.heard.pending();
  writeAll(host, ":srv 001 joe :Hi\r\n");
  EXPECT_EQ(relaying.heard.line("NOTICE * :*** Hi"), "NOTICE * :*** Hi");
  close(host);
}

TEST(ListeningNodeLimits, OneAddressFillsItsShareOfTheLinesAndAnotherIsStillServed) {
  NodeProcess node({"--listen", "127.0.0.1:0", "--lines", "4"});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<TcpCaller>> local;
  for (int i = 0; i < 2; ++i) {
    local.push_back(std::make_unique<TcpCaller>(port));
    ASSERT_TRUE(served(*local.back())) << "caller " << i << " of 127.0.0.1";
  }
  TcpCaller third(port);
  EXPECT_EQ(third.heard.until("BUSY\r\n"), "\r\nBUSY\r\n") << "half of 4 lines is 2";
  EXPECT_TRUE(third.heard.ends());

  TcpCaller other(port, "127.0.0.2");
  ASSERT_GE(other.fd, 0);
  EXPECT_TRUE(served(other)) << "a caller from 127.0.0.2 still finds a line";

  // A line freed is the address's again.
  local[0].reset();
  bool again = false;
  for (int attempt = 0; attempt < 20 && !again; ++attempt) {
    TcpCaller next(port);
    pollfd p{next.fd, POLLIN, 0};
    if (poll(&p, 1, 200) == 0) again = served(next);
  }
  EXPECT_TRUE(again) << "the freed line never took 127.0.0.1 again";
}

TEST(ListeningNodeLimits, PerAddressGivenOutrightHoldsForEveryLine) {
  NodeProcess node({"--listen", "127.0.0.1:0", "--lines", "3", "--per-address", "1"});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  TcpCaller first(port);
  ASSERT_TRUE(served(first));
  TcpCaller second(port);
  EXPECT_EQ(second.heard.until("BUSY\r\n"), "\r\nBUSY\r\n");
  TcpCaller fromTwo(port, "127.0.0.2");
  TcpCaller fromThree(port, "127.0.0.3");
  EXPECT_TRUE(served(fromTwo));
  EXPECT_TRUE(served(fromThree));
  TcpCaller fromFour(port, "127.0.0.4");
  EXPECT_EQ(fromFour.heard.until("BUSY\r\n"), "\r\nBUSY\r\n")
      << "every one of the 3 lines is taken";
}

}  // namespace
}  // namespace yarnwick::node
