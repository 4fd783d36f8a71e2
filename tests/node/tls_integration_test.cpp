// The node reaching ngircd and InspIRCd on 127.0.0.1 through TLS only, with
// certificates the test makes: the certificate checks that let a caller
// through, and the refusals told to the caller at the host prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "irc_server_process.h"
#include "line_io.h"
#include "pty_node.h"
#include "support/temp_directory.h"
#include "test_certificates.h"

namespace yarnwick::node {
namespace {

using testing::IrcServerProcess;
using testing::ServerCertificate;
using testing::ServerKind;
using testing::TestCertificates;
using yarnwick::testing::serverKindName;

// Each test calls start(), which brings up a server, a node whose only named entry points at that
// server, and a dialled line that has just sent its host request. The test then reads what follows
// through heard_ and types through line_. The certificates are shared by the whole suite, while
// server, node and line belong to one run of start().
class TlsThroughTheNode : public ::testing::TestWithParam<ServerKind> {
 protected:
  // Runs once per suite, not per server kind, so the tests for ngircd and InspIRCd use the same
  // certificates. The directory has to exist first because the certificates are made under its
  // path.
  static void SetUpTestSuite() {
    directory_ = new yarnwick::testing::TempDirectory("yarnwick-certs");
    certificates_ = new TestCertificates(testing::makeTestCertificates(directory_->path()));
  }
  static void TearDownTestSuite() {
    delete certificates_;
    delete directory_;
  }
  // A skip or a fatal failure here keeps the test body from running, so no body starts without an
  // installed server and usable certificates.
  void SetUp() override {
    if (!testing::serverInstalled(GetParam())) GTEST_SKIP() << "server not installed";
    ASSERT_EQ(certificates_->problem, "");
  }
  void TearDown() override {
    if (line_ >= 0) close(line_);
    node_.reset();
    server_.reset();
  }

  // The pointers are private and each test body is a class derived from this one, so the tests
  // reach the certificates through here.
  static const TestCertificates& certificates() { return *certificates_; }

  // The server shows `certificate` (takes plain text without one); the
  // node's entry for it has `flags`.
  void start(const ServerCertificate* certificate, const std::string& flags) {
    // The server comes up before the node because its port goes into the node's entry.
    server_ = certificate == nullptr ? std::make_unique<IrcServerProcess>(GetParam())
                                     : std::make_unique<IrcServerProcess>(
                                           GetParam(), certificate->certFile, certificate->keyFile);
    ASSERT_TRUE(server_->running()) << server_->log();
    const std::string entry = "irc=127.0.0.1:" + std::to_string(server_->port()) + "," + flags;
    node_ = std::make_unique<testing::PtyNode>(server_->port(),
                                               std::vector<std::string>{"--host", entry});
    line_ = testing::openLine(node_->link());
    heard_ = std::make_unique<testing::Receiver>(line_);
    testing::writeAll(line_, "ATDT5551234\r");
    // Reading past this first prompt matters to the refusal test: its own wait for "Which Host? "
    // then ends at the prompt that follows the refusal.
    heard_->until("Which Host? ");
    testing::writeAll(line_, "telnetirc 6667\r");
  }

  std::unique_ptr<IrcServerProcess> server_;
  std::unique_ptr<testing::PtyNode> node_;
  // Stays -1 until start() opens a line, so TearDown() after a skipped test has nothing to close.
  int line_ = -1;
  // Made anew by each start() on the new line_, so text left over from one case is not heard in
  // the next.
  std::unique_ptr<testing::Receiver> heard_;

 private:
  static yarnwick::testing::TempDirectory* directory_;
  static TestCertificates* certificates_;
};

yarnwick::testing::TempDirectory* TlsThroughTheNode::directory_ = nullptr;
TestCertificates* TlsThroughTheNode::certificates_ = nullptr;

// The last two cases show the certificate that the refusal test sees turned down for its name, so
// here it is the fingerprint or tls-insecure that lets the caller through.
TEST_P(TlsThroughTheNode, TheCallerRegistersWhenTheCertificateIsAccepted) {
  struct Accepted {
    std::string what;
    const ServerCertificate* shown;
    std::string flags;
  };
  const std::vector<Accepted> cases{
      {"signed by the CA trusted", &certificates().loopback, "cafile=" + certificates().caFile},
      {"pinned, for another name", &certificates().elsewhere,
       "fingerprint=" + certificates().elsewhere.fingerprint},
      {"unchecked", &certificates().elsewhere, "tls-insecure"},
  };
  for (const Accepted& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.shown, c.flags);
    const std::string opening = heard_->until("connect");
    // The refusals in the other test begin with '%', so one in the text before "connect" would
    // show here.
    EXPECT_EQ(opening.find('%'), std::string::npos) << opening;
    testing::writeAll(line_, "user joe 1 1 Joe Smith\r");
    testing::writeAll(line_, "nick joe\r");
    // The join waits for the welcome, since an IRC server takes JOIN only from a registered
    // client.
    heard_->lineWhere(
        [](const std::string& l) {
          return l.starts_with("NOTICE * :*** Welcome") && l.find(" joe!") != std::string::npos;
        },
        "welcoming joe");
    testing::writeAll(line_, "join #secure\r");
    heard_->line(":joe JOIN #secure");
    TearDown();
  }
}

TEST_P(TlsThroughTheNode, ACertificateNotAcceptedIsToldAtTheHostPrompt) {
  // `told` is a pattern, not plain text: it becomes part of the one given to globMatch, and the
  // handshake case uses '*' for wording it leaves open.
  struct Refused {
    std::string what;
    const ServerCertificate* shown;
    std::string flags;
    std::string told;
  };
  const std::vector<Refused> cases{
      {"for another name", &certificates().elsewhere, "cafile=" + certificates().caFile,
       "%TLS: certificate not valid for 127.0.0.1"},
      {"from a CA the system does not trust", &certificates().loopback, "tls",
       "%TLS: certificate not trusted for 127.0.0.1 (unable to get local issuer certificate)"},
      {"not the pinned one", &certificates().loopback,
       "fingerprint=" + certificates().elsewhere.fingerprint,
       "%TLS: certificate of 127.0.0.1 does not match its pinned fingerprint"},
      {"no TLS at all", nullptr, "tls", "%TLS: *handshake with 127.0.0.1*"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.shown, c.flags);
    // A server that never answers the handshake is given up on after ten seconds.
    const std::string answer = heard_->until("Which Host? ", 15000);
    // The host prompt echoes the request first.
    EXPECT_TRUE(testing::globMatch("telnetirc 6667*\r\n" + c.told + "\r\nWhich Host? ", answer))
        << answer;
    // "connect" is what the accepted cases wait for, so a refused caller must not see it.
    EXPECT_EQ(answer.find("connect"), std::string::npos);
    TearDown();
  }
}

// The fingerprint as InspIRCd shows it: lower-case hex without colons.
std::string plainHex(const std::string& fingerprint) {
  std::string hex;
  for (char c : fingerprint) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF. "AB:0C" comes out as "ab0c".
    if (c != ':') hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return hex;
}

// Of the servers here only InspIRCd shows the certificate a client presented.
class TlsThroughTheNodeToInspircd : public TlsThroughTheNode {};

TEST_P(TlsThroughTheNodeToInspircd, TheNodeShowsItsOwnCertificateWhenAsked) {
  start(&certificates().loopback,
        "cafile=" + certificates().caFile + ",cert=" + certificates().client.certFile);
  heard_->until("connect");
  testing::writeAll(line_, "user joe 1 1 Joe Smith\r");
  testing::writeAll(line_, "nick joe\r");
  testing::writeAll(line_, "whois joe\r");
  const std::string fingerprint = plainHex(certificates().client.fingerprint);
  // 32 bytes make 64 hex digits once the colons are gone. The check also guards the search below:
  // an empty fingerprint would be found in any line, and the test would pass without proof.
  ASSERT_EQ(fingerprint.size(), 64u);
  heard_->lineWhere([&](const std::string& l) { return l.find(fingerprint) != std::string::npos; },
                    "with the node's certificate fingerprint " + fingerprint);
}

INSTANTIATE_TEST_SUITE_P(Servers, TlsThroughTheNode,
                         ::testing::Values(ServerKind::Ngircd, ServerKind::Inspircd),
                         [](const auto& param) { return serverKindName(param.param); });
// A derived suite does not take over the instantiation of its base, so it needs its own, here with
// InspIRCd alone.
INSTANTIATE_TEST_SUITE_P(Servers, TlsThroughTheNodeToInspircd,
                         ::testing::Values(ServerKind::Inspircd),
                         [](const auto& param) { return serverKindName(param.param); });

}  // namespace
}  // namespace yarnwick::node
