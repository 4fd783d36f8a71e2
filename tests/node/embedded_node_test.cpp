// The node inside the client: a socket pair for the line, a scripted IRC
// host on a loopback socket.
#include "node/program/embedded_node.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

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
  void startNode(const std::string& extra = "") {
    node_ = std::make_unique<EmbeddedNode>(
        nodeEnd_, "--host irc=127.0.0.1:" + std::to_string(hostPort_) + extra);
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
  std::unique_ptr<EmbeddedNode> node_;
};

TEST_F(EmbeddedNodeTest, ACallRegistersRelaysAndIsClearedWhenTheHostCloses) {
  startNode();
  node_->setLineSpeed(9600);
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
  startNode(" --pace");
  node_->setLineSpeed(1200);  // 120 characters a second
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
