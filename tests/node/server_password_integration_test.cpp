// The node giving real servers on 127.0.0.1 their server password (PASS)
// from the secrets file before the caller's registration.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "irc_server_process.h"
#include "line_io.h"
#include "pty_node.h"
#include "support/temp_directory.h"

namespace yarnwick::node {
namespace {

using testing::IrcServerProcess;
using testing::ServerKind;

// Plays a whole call against a real IRC server that demands a password. SetUp starts the server,
// callerRegisters() writes the secrets file, starts the node on it and dials in over a
// pseudo-terminal, and each test then reads what the caller hears. The suite runs once per server
// kind and skips those not installed.
class PasswordThroughTheNode : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    if (!testing::serverInstalled(GetParam())) GTEST_SKIP() << "server not installed";
    yarnwick::testing::ServerSettings settings;
    settings.nickLength = 30;
    // The space checks that the secrets file and PASS both carry the password whole.
    settings.password = "open sesame";
    server_ = std::make_unique<yarnwick::testing::IrcServer>(GetParam(), settings);
    ASSERT_TRUE(server_->running()) << server_->log();
  }
  void TearDown() override {
    // TearDown also runs after a skip, when no line was opened and both pointers are still null.
    // The order is the reverse of the start: line, node, server.
    if (line_ >= 0) close(line_);
    node_.reset();
    server_.reset();
  }

  // The caller dials and registers, the node giving `secret` as the password.
  void callerRegisters(const std::string& secret) {
    const std::string secrets = (dir_.path() / "secrets").string();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // node reads it.
    std::ofstream(secrets) << "irc pass " << secret << "\n";
    ::chmod(secrets.c_str(), 0600);
    // The name "irc" ties this entry to its line in the secrets file, and ",pass" asks for the
    // password to be sent.
    const std::string entry = "irc=127.0.0.1:" + std::to_string(server_->port()) + ",pass";
    node_ = std::make_unique<testing::PtyNode>(
        server_->port(), std::vector<std::string>{"--host", entry, "--secrets", secrets});
    line_ = testing::openLine(node_->link());
    heard_ = std::make_unique<testing::Receiver>(line_);
    testing::writeAll(line_, "ATDT5551234\r");
    // Each prompt is awaited before the next answer is typed.
    heard_->until("Which Host? ");
    testing::writeAll(line_, "telnetirc 6667\r");
    heard_->until("connect");
    testing::writeAll(line_, "user joe 1 1 Joe Smith\r");
    testing::writeAll(line_, "nick joe\r");
  }

  yarnwick::testing::TempDirectory dir_{"yarnwick-pass"};
  std::unique_ptr<yarnwick::testing::IrcServer> server_;
  std::unique_ptr<testing::PtyNode> node_;
  int line_ = -1;
  std::unique_ptr<testing::Receiver> heard_;
};

TEST_P(PasswordThroughTheNode, TheRightPasswordLetsTheCallerIn) {
  callerRegisters("open sesame");
  heard_->lineWhere(
      [](const std::string& l) {
        return l.starts_with("NOTICE * :*** Welcome") && l.find(" joe!") != std::string::npos;
      },
      "welcoming joe");
}

TEST_P(PasswordThroughTheNode, AWrongPasswordEndsTheCall) {
  callerRegisters("open barley");
  // Waiting for the end of the call means a welcome sent before it would show in the text checked
  // below.
  const std::string heard = heard_->until("%Call cleared");
  EXPECT_EQ(heard.find("*** Welcome"), std::string::npos) << heard;
  EXPECT_EQ(heard.find("open barley"), std::string::npos) << heard;
}

INSTANTIATE_TEST_SUITE_P(Servers, PasswordThroughTheNode,
                         ::testing::Values(ServerKind::Ngircd, ServerKind::Inspircd),
                         [](const auto& param) { return serverKindName(param.param); });

}  // namespace
}  // namespace yarnwick::node
