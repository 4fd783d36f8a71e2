// The node's own lines: a pty the caller opens and closes, and raw TCP
// taking one caller after another.
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "line_io.h"
#include "node/program/node_options.h"
#include "node/program/node_service.h"
#include "pty_node.h"

namespace yarnwick::node {
namespace {

using testing::Receiver;
using testing::writeAll;

TEST(PtyLine, ConnectAnswersTheCallersSpeedAndClosingTheLineHangsUp) {
  int hostPort = 0;
  const int listener = testing::listenOnLoopback(hostPort);
  testing::PtyNode node(hostPort);

  int line = testing::openLine(node.link(), B1200);
  Receiver heard(line);
  writeAll(line, "ATDT5551234\r");
  // The echo comes back with the CR that was typed, and the modem's reply then opens with a CR LF
  // of its own, hence CR CR LF before CONNECT. The 1200 is the speed the pty was opened at.
  EXPECT_EQ(heard.until("Which Host? "),
            "ATDT5551234\r\r\nCONNECT 1200\r\n\r\nTolva node\r\n\r\nWhich Host? ");
  writeAll(line, "telnetirc 6667\r");
  const int host = testing::acceptWithin(listener);
  ASSERT_GE(host, 0);
  // Waiting for this puts the call past the dialogue, so the close below ends a relayed connection
  // and not a prompt.
  heard.until("connect\r\n");
  close(line);
  Receiver hostGot(host);
  EXPECT_TRUE(hostGot.ends()) << "hanging up must close the IRC connection";
  close(host);

  // The next call finds the modem as new.
  line = testing::openLine(node.link(), B2400);
  Receiver again(line);
  writeAll(line, "ATE0\r");
  // Echo is still on while ATE0 itself is typed, so this line is echoed; the ATD after it is not,
  // and its answer starts straight at the CR LF.
  EXPECT_EQ(again.until("OK\r\n"), "ATE0\r\r\nOK\r\n");
  writeAll(line, "ATD\r");
  EXPECT_EQ(again.until("Which Host? "), "\r\nCONNECT 2400\r\n\r\nTolva node\r\n\r\nWhich Host? ");
  close(line);
  close(listener);
}

TEST(TcpLine, TakesOneCallerAfterAnotherAtTheConfiguredSpeed) {
  const NodeOptions options = parseNodeOptions({"--listen", "127.0.0.1:0", "--speed", "9600"});
  int stop[2];
  ASSERT_EQ(pipe(stop), 0);
  std::promise<int> port;
  auto portKnown = port.get_future();
  // The worker borrows the options, the pipe and the promise by reference, so it has to be joined
  // before they go.
  std::thread worker([&] {
    serveTcp(options, stop[0], [&](const std::string& p) { port.set_value(std::stoi(p)); });
  });
  ASSERT_EQ(portKnown.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const int nodePort = portKnown.get();

  // The second round shows that the node takes a new caller after a hang-up, without being
  // restarted.
  for (int call = 0; call < 2; ++call) {
    const int caller = testing::connectLoopback(nodePort);
    ASSERT_GE(caller, 0);
    Receiver heard(caller);
    writeAll(caller, "ATDT5551234\r");
    EXPECT_EQ(heard.until("Which Host? "),
              "ATDT5551234\r\r\nCONNECT 9600\r\n\r\nTolva node\r\n\r\nWhich Host? ")
        << "call " << call;
    close(caller);
  }
  // A byte in the pipe tells serveTcp to return; without it the join would wait forever.
  [[maybe_unused]] const ssize_t n = write(stop[1], "x", 1);
  worker.join();
  // Closed only after the join, since the worker uses this end until then.
  close(stop[0]);
  close(stop[1]);
}

TEST(NodeProgram, HelpNamesEveryLineAndOption) {
  const std::string usage = nodeUsage();
  for (const char* word : {"--pty", "--listen", "--device", "--speed", "--framing", "--host",
                           "--raw", "--busy", "--no-answer", "--lines", "--answered", "--telnet",
                           "--any-host", "--help", "--idle", "--per-address"}) {
    // Only the presence of each word is checked, so the wording and order of the usage text may
    // change.
    EXPECT_NE(usage.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace yarnwick::node
