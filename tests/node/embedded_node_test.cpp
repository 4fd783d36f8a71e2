// The node inside the client: a socket pair for the line, a scripted IRC
// host on a loopback socket.
#include "node/program/embedded_node.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "background_node.h"
#include "line_io.h"

namespace yarnwick::node {
namespace {

using testing::Receiver;
using testing::writeAll;

class EmbeddedNodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = testing::listenOnLoopback(hostPort_);
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    caller_ = pair[0];
    nodeEnd_ = pair[1];
  }
  void TearDown() override {
    node_.reset();
    if (caller_ >= 0) close(caller_);
    if (host_ >= 0) close(host_);
    close(listener_);
  }
  void startNode(const std::string& extra = "", int speed = 2400) {
    node_ = std::make_unique<testing::BackgroundNode>(
        nodeEnd_, speed, "--host irc=127.0.0.1:" + std::to_string(hostPort_) + extra);
  }
  // Dials and has the host answer; the caller has read "connect". Returns
  // what the caller heard up to the host prompt.
  std::string callHost(Receiver& heard) {
    writeAll(caller_, "ATDT5551234\r");
    std::string greeting = heard.until("Which Host? ");
    writeAll(caller_, "telnetirc 6667\r");
    host_ = testing::acceptWithin(listener_);
    if (host_ < 0) {
      ADD_FAILURE() << "the node never opened the connection";
    } else {
      // The terminal server echoes the request as it is typed.
      EXPECT_EQ(heard.until("connect\r\n"), "telnetirc 6667\r\nconnect\r\n");
    }
    return greeting;
  }

  int listener_ = -1;
  int hostPort_ = 0;
  int caller_ = -1;
  int nodeEnd_ = -1;
  int host_ = -1;
  std::unique_ptr<testing::BackgroundNode> node_;
};

TEST_F(EmbeddedNodeTest, ACallRegistersRelaysAndIsClearedWhenTheHostCloses) {
  startNode("", 9600);
  Receiver heard(caller_);
  EXPECT_EQ(callHost(heard), "ATDT5551234\r\r\nCONNECT 9600\r\n\r\nTolva node\r\n\r\nWhich Host? ");
  ASSERT_GE(host_, 0);

  writeAll(caller_, "user joe 1 1 Joe Smith\rnick joe\r");
  Receiver hostGot(host_);
  EXPECT_EQ(hostGot.until("nick joe\r\n"), "USER joe 0 * :Joe Smith\r\nnick joe\r\n");
  EXPECT_EQ(heard.until("nick joe\r\n"), "user joe 1 1 Joe Smith\r\nnick joe\r\n");

  writeAll(host_,
           ":srv 001 joe :Hi\r\n:bob!~b@h PRIVMSG joe :\x01"
           "ACTION waves\x01\r\n");
  EXPECT_EQ(heard.until("waves\r\n"), "NOTICE * :*** Hi\r\n:bob PRIVMSG joe :* waves\r\n");

  close(host_);
  host_ = -1;
  EXPECT_EQ(heard.until("NO CARRIER\r\n"),
            "\r\n%Call cleared - closed by remote host\r\n\r\nNO CARRIER\r\n");
}

TEST_F(EmbeddedNodeTest, TheCallerHangingUpClosesTheIrcConnection) {
  startNode();
  Receiver heard(caller_);
  callHost(heard);
  close(caller_);
  caller_ = -1;
  Receiver hostGot(host_);
  EXPECT_TRUE(hostGot.ends()) << "the IRC connection stayed open";
}

TEST_F(EmbeddedNodeTest, TheCallersLastLineReachesTheHostBeforeTheHangUp) {
  startNode();
  Receiver heard(caller_);
  callHost(heard);
  writeAll(caller_, "quit\r");
  close(caller_);
  caller_ = -1;
  Receiver hostGot(host_);
  EXPECT_EQ(hostGot.until("\r\n"), "quit\r\n");
  EXPECT_TRUE(hostGot.ends());
}

TEST_F(EmbeddedNodeTest, AHostThatRefusesLeavesTheCallerAtThePrompt) {
  startNode();
  Receiver heard(caller_);
  writeAll(caller_, "ATDT5551234\r");
  heard.until("Which Host? ");
  const int closedPort = testing::freeLoopbackPort();
  writeAll(caller_, "telnet 127.0.0.1 " + std::to_string(closedPort) + "\r");
  const std::string answer = heard.until("Which Host? ");
  EXPECT_NE(answer.find("%Host unreachable: Connection refused"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("connect"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("cleared"), std::string::npos) << answer;
}

TEST_F(EmbeddedNodeTest, TheSpeedOptionIsAnsweredOverThePortsSpeed) {
  startNode(" --speed 1200", 9600);
  Receiver heard(caller_);
  writeAll(caller_, "ATDT5551234\r");
  EXPECT_EQ(heard.until("CONNECT 1200\r\n"), "ATDT5551234\r\r\nCONNECT 1200\r\n");
}

TEST_F(EmbeddedNodeTest, OptionsThatCannotBeReadAreRefusedSayingWhyAndTheLineStaysOpen) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {" --gather soon", "bad gathering time: soon"},
      {" --speed", "--speed needs a value"},
      {" --bogus", "unknown option: --bogus"},
      {" --framing 9N9", "bad framing: 9N9"},
  };
  for (const auto& [extra, reason] : cases) {
    try {
      startNode(extra);
      ADD_FAILURE() << extra << " was taken";
    } catch (const std::invalid_argument& fault) {
      EXPECT_EQ(std::string(fault.what()), reason);
    }
    EXPECT_EQ(fcntl(nodeEnd_, F_GETFD), FD_CLOEXEC) << "the line must stay the caller's";
  }
}

TEST_F(EmbeddedNodeTest, TheBusyOptionAnswersTheFirstCallBusy) {
  startNode(" --busy");
  Receiver heard(caller_);
  writeAll(caller_, "ATDT5551234\r");
  EXPECT_EQ(heard.until("BUSY\r\n"), "ATDT5551234\r\r\nBUSY\r\n");
}

// While a server sends little, the node gathers its lines and passes them
// on together; what answers the caller is not held back.
class GatheringTest : public EmbeddedNodeTest {
 protected:
  // Dials, registers and reads the welcome; the host's socket is host_.
  void call(Receiver& heard) {
    callHost(heard);
    ASSERT_GE(host_, 0);
    writeAll(caller_, "user joe 1 1 Joe Smith\rnick joe\r");
    Receiver hostGot(host_);
    hostGot.until("nick joe\r\n");
    writeAll(host_, ":srv 001 joe :Hi\r\n");
    heard.until("*** Hi\r\n");
  }
  void hostSays(const std::string& text) {
    writeAll(host_, ":bob!b@h PRIVMSG joe :" + text + "\r\n");
  }
};

TEST_F(GatheringTest, LinesThatComeSoonAfterAnotherArriveInOnePiece) {
  startNode(" --gather 1000");
  Receiver heard(caller_);
  call(heard);
  // Past the second after the caller's last line, in which the server's
  // answers are passed on at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const int readsBefore = heard.reads();
  hostSays("one");
  heard.until(":bob PRIVMSG joe :one\r\n");
  for (const char* text : {"two", "three", "four", "five"}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    hostSays(text);
  }
  EXPECT_EQ(heard.until("five\r\n"),
            ":bob PRIVMSG joe :two\r\n:bob PRIVMSG joe :three\r\n"
            ":bob PRIVMSG joe :four\r\n:bob PRIVMSG joe :five\r\n");
  // The first line goes at once, the four after it together: two pieces,
  // where a piece a line would be five. A busy machine may split a write
  // once more on its way.
  EXPECT_LE(heard.reads() - readsBefore, 3);
}

TEST_F(GatheringTest, WhatTheCallerSendsEndsTheGatheringSoItsAnswerComesAtOnce) {
  startNode(" --gather 1000");
  Receiver heard(caller_);
  call(heard);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // as above
  Receiver hostGot(host_);
  hostSays("one");
  heard.until("one\r\n");
  hostSays("two");  // gathered: the node waits before it reads again
  writeAll(caller_, "privmsg bob :hello\r");
  hostGot.until("hello\r\n");
  hostSays("welcome back");
  // Well within the second the node would otherwise have gathered for.
  EXPECT_EQ(heard.until("welcome back\r\n", 600),
            "privmsg bob :hello\r\n:bob PRIVMSG joe :two\r\n:bob PRIVMSG joe :welcome back\r\n");
}

// A server of today's kind toward a client that reads too slowly: what its
// socket does not take waits in its own buffer, and once more than 32 KiB
// wait there it gives up and closes the link. It is fed `lines` lines at
// `linesPerMilli`; true when all of them went out.
bool sendLikeAStrictServer(int fd, int lines, int linesPerMilli) {
  constexpr std::size_t kGivesUpAt = std::size_t{32} * 1024;
  constexpr int kSocketBuffer = 4096;  // so that its own buffer, not the kernel's, takes the rest
  constexpr auto kLimit = std::chrono::seconds(20);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBuffer, sizeof kSocketBuffer);
  // Each write goes out at once: small writes held back for an
  // acknowledgement would stall so small a buffer whatever the node does.
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const auto start = std::chrono::steady_clock::now();
  std::string waiting;
  int fed = 0;
  while (fed < lines || !waiting.empty()) {
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (elapsed > kLimit) return false;
    const auto due =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() * linesPerMilli;
    for (; fed < lines && fed <= due; ++fed) {
      waiting += ":bob!b@h PRIVMSG joe :burst line " + std::to_string(fed) + "\r\n";
    }
    const ssize_t n = send(fd, waiting.data(), waiting.size(), MSG_NOSIGNAL);
    if (n > 0) waiting.erase(0, static_cast<std::size_t>(n));
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (waiting.size() > kGivesUpAt) {
      shutdown(fd, SHUT_RDWR);
      return false;
    }
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 1);
  }
  return true;
}

// A quiet spell, then a burst: the node reads the server as the burst comes,
// whether it gathers or not, so the server never gives up on the link.
TEST_F(GatheringTest, ABurstAfterAQuietSpellIsReadBeforeTheServerGivesUp) {
  constexpr int kBurst = 50000;
  for (const char* options : {"", " --gather 1000"}) {
    SCOPED_TRACE(std::string("node options \"") + options + "\"");
    TearDown();
    SetUp();
    startNode(options);
    Receiver heard(caller_);
    call(heard);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // as above
    for (int i = 0; i < 20; ++i) {
      hostSays("paced line " + std::to_string(i));
      std::this_thread::sleep_for(std::chrono::milliseconds(31));
    }
    heard.until("paced line 19\r\n");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    auto sent = std::async(std::launch::async, sendLikeAStrictServer, host_, kBurst, 50);
    const std::string last = ":bob PRIVMSG joe :burst line " + std::to_string(kBurst - 1);
    const std::string ending = heard.lineWhere(
        [&](const std::string& line) { return line == last || line == "NO CARRIER"; },
        "ending the burst or the call", 30000);
    EXPECT_TRUE(sent.get()) << "the server gave up on the link";
    EXPECT_EQ(ending, last);
  }
}

TEST_F(EmbeddedNodeTest, StoppingTheNodeMidCallClosesBothEnds) {
  startNode();
  Receiver heard(caller_);
  callHost(heard);
  node_.reset();
  Receiver hostGot(host_);
  EXPECT_TRUE(hostGot.ends());
  EXPECT_TRUE(heard.ends());
}

TEST_F(EmbeddedNodeTest, PacedTheLineCarriesTheSpeedTheClientSet) {
  startNode(" --pace", 1200);  // 120 characters a second
  Receiver heard(caller_);
  const std::string typed = "AT" + std::string(117, 'x') + "\r";
  const auto start = std::chrono::steady_clock::now();
  writeAll(caller_, typed);
  const std::string echo = heard.until("OK\r\n");
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double due = static_cast<double>(echo.size()) / 120;
  EXPECT_GE(seconds, due - 0.1) << echo.size() << " bytes at 1200 bit/s";
  EXPECT_LE(seconds, due + 2.0) << echo.size() << " bytes at 1200 bit/s";
}

}  // namespace
}  // namespace yarnwick::node
