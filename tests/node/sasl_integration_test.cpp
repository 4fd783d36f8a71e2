// The node logging in to a scripted IRC server on 127.0.0.1 that speaks the
// IRCv3 CAP and AUTHENTICATE dialogue, with the password from a secrets
// file; and yarnwick-node refusing a secrets file others may read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "line_io.h"
#include "pty_node.h"
#include "support/irc_server.h"
#include "support/poll_until.h"
#include "support/temp_directory.h"

namespace yarnwick::node {
namespace {

using testing::Receiver;
using testing::writeAll;

// The space is deliberate test data: the secrets file has to give the whole rest of the line as
// the password, not just its first word.
constexpr const char* kSecret = "hunter2 horse";
// "joe\0joe\0hunter2 horse"
constexpr const char* kEncoded = "am9lAGpvZQBodW50ZXIyIGhvcnNl";

// Each test plays both ends, the caller on the pty and the IRC server on the listener, with the
// node between them. What the caller hears is gathered in heardInAll_, so TearDown can search the
// whole call for the password.
class SaslThroughTheNode : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = testing::listenOnLoopback(port_);
    secrets_ = (dir_.path() / "secrets").string();
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // node reads it. Its mode is then set to 0600, since the node refuses a secrets file that
    // others may read.
    std::ofstream(secrets_) << "# the test's own\nirc sasl " << kSecret << "\n";
    ::chmod(secrets_.c_str(), 0600);
    // PtyNode already passes a --host for irc without a login. These words come after it, and the
    // tests rely on this later entry with sasl=joe being the one in force.
    node_ = std::make_unique<testing::PtyNode>(
        port_,
        std::vector<std::string>{"--host", "irc=127.0.0.1:" + std::to_string(port_) + ",sasl=joe",
                                 "--secrets", secrets_});
    line_ = testing::openLine(node_->link());
    heard_ = std::make_unique<Receiver>(line_);
  }
  void TearDown() override {
    // A test that failed early may have left some of these at -1.
    for (const int fd : {server_, line_, listener_}) {
      if (fd >= 0) close(fd);
    }
    // Destroying the PtyNode joins its thread, so the node is no longer running when the text is
    // searched.
    node_.reset();
    // Nothing the caller was sent holds the password, plain or encoded.
    const std::string all = heardInAll_ + heard_->pending();
    EXPECT_EQ(all.find(kSecret), std::string::npos) << all;
    EXPECT_EQ(all.find(kEncoded), std::string::npos) << all;
  }

  // The caller dials, names the host and registers; the server is reached.
  void callerRegisters() {
    writeAll(line_, "ATDT5551234\r");
    heardInAll_ += heard_->until("Which Host? ");
    writeAll(line_, "telnetirc 6667\r");
    server_ = testing::acceptWithin(listener_);
    ASSERT_GE(server_, 0);
    serverGot_ = std::make_unique<Receiver>(server_);
    heardInAll_ += heard_->until("connect\r\n");
    writeAll(line_, "user joe 1 1 Joe Smith\r");
    writeAll(line_, "nick joe\r");
    // Waiting for the echo shows that the node has taken both commands before the server says
    // anything, so the registration really is there to be held back.
    heardInAll_ += heard_->until("nick joe\r\n");  // the echo
  }
  void serverSays(const std::string& line) { writeAll(server_, line + "\r\n"); }
  // The next line the server got is exactly this one.
  void serverGets(const std::string& line) {
    // The predicate accepts any line, so the very next one is compared. Searching for the expected
    // text would skip over a registration sent too early.
    const std::string next = serverGot_->lineWhere([](const std::string&) { return true; }, line);
    EXPECT_EQ(next, line);
  }
  std::string callerLine(const std::string& exact) {
    std::string line = heard_->line(exact);
    // Lines taken from the receiver are no longer pending, so they are kept here for the search in
    // TearDown.
    heardInAll_ += line + "\n";
    return line;
  }

  // Each server line is sent only after the request it answers has been seen, so the node cannot
  // pass by sending everything ahead. Of the two mechanisms offered it must choose PLAIN.
  void dialogueUpToTheCredentials() {
    serverGets("CAP LS 302");
    serverSays(":srv CAP * LS :multi-prefix sasl=PLAIN,EXTERNAL");
    serverGets("CAP REQ :sasl");
    serverSays(":srv CAP * ACK :sasl");
    serverGets("AUTHENTICATE PLAIN");
    // The plus sign is an empty challenge: the server is ready for the credentials.
    serverSays("AUTHENTICATE +");
    serverGets(std::string("AUTHENTICATE ") + kEncoded);
  }
  // The caller's registration reaches the server only after the login.
  void registrationFollows() {
    // CAP END closes the negotiation, and a server that supports it completes no registration
    // before then. The USER line is rebuilt from the caller's "user joe 1 1 Joe Smith", with 0 and
    // * in place of the ones, while the nick line passes as typed.
    serverGets("CAP END");
    serverGets("USER joe 0 * :Joe Smith");
    serverGets("nick joe");
    serverSays(":srv 001 joe :Welcome to the scripted server");
    callerLine("NOTICE * :*** Welcome to the scripted server");
  }

  yarnwick::testing::TempDirectory dir_{"yarnwick-sasl"};
  int port_ = 0;
  int listener_ = -1;
  std::string secrets_;
  std::unique_ptr<testing::PtyNode> node_;
  int line_ = -1;
  std::unique_ptr<Receiver> heard_;
  std::string heardInAll_;
  int server_ = -1;
  std::unique_ptr<Receiver> serverGot_;
};

TEST_F(SaslThroughTheNode, TheLoginGoesBeforeTheCallersRegistration) {
  callerRegisters();
  dialogueUpToTheCredentials();
  serverSays(":srv 900 joe joe!joe@127.0.0.1 joe :You are now logged in as joe");
  // 900 names the account and 903 reports the outcome; the node must send CAP END after it.
  serverSays(":srv 903 joe :SASL authentication successful");
  callerLine("NOTICE AUTH :*** You are now logged in as joe");
  registrationFollows();
}

TEST_F(SaslThroughTheNode, AFailedLoginIsToldToTheCaller) {
  callerRegisters();
  dialogueUpToTheCredentials();
  serverSays(":srv 904 * :SASL authentication failed");
  callerLine("NOTICE AUTH :*** SASL login as joe failed: SASL authentication failed");
  // A failed login does not end the call: the registration follows just as after a successful one.
  registrationFollows();
}

TEST(NodeSecretsFile, YarnwickNodeRefusesAFileOthersMayRead) {
  yarnwick::testing::TempDirectory dir("yarnwick-secrets");
  const std::string secrets = (dir.path() / "secrets").string();
  std::ofstream(secrets) << "irc sasl " << kSecret << "\n";
  ::chmod(secrets.c_str(), 0644);
  const std::string log = (dir.path() / "node.log").string();
  const int pid = yarnwick::testing::spawnLogged(
      {std::string(YARNWICK_BINARY_DIR) + "/yarnwick-node", "--listen", "127.0.0.1:0", "--host",
       "irc=127.0.0.1:6697,tls,sasl=joe", "--secrets", secrets},
      log);
  ASSERT_GT(pid, 0);
  int status = 0;
  // waitpid returns 0 while the node still runs and its pid once it has ended, filling in status
  // at the same moment.
  const bool ended =
      yarnwick::testing::pollUntil(10, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  // Only a node still running is stopped; one that has ended was already reaped by waitpid, and
  // its pid may belong to another process.
  if (!ended) yarnwick::testing::stopProcess(pid);
  ASSERT_TRUE(ended) << "the node took callers with an open secrets file";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
  std::ifstream in(log);
  const std::string said(std::istreambuf_iterator<char>(in), {});
  // The whole log is compared, so the refusal must be all the node said: no line about listening,
  // and no part of the password.
  EXPECT_EQ(said, "yarnwick-node: " + secrets +
                      " is open to its group or others; make it readable by its owner only\n");
}

}  // namespace
}  // namespace yarnwick::node
