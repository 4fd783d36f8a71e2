// The client in tmux reaching servers the way today's networks ask, through
// its embedded node: TLS with a CA the test made, and a SASL login to a
// scripted server, the password never on the screen or in IRC.LOG.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>

#include "e2e/chat_session.h"
#include "e2e/client_fixture.h"
#include "e2e/local_servers.h"
#include "node/line_io.h"
#include "node/test_certificates.h"
#include "support/poll_until.h"
#include "support/temp_directory.h"

namespace yarnwick::e2e {
namespace {

using node::testing::Receiver;
using node::testing::writeAll;

// Both cases drive the real client in tmux and judge it by what its screen shows, handing its node
// a host entry through YARNWICK_NODE_OPTIONS. This parameterised one runs against a real server
// process holding a certificate made on the spot. The SASL one below plays the server itself over
// a bare socket, so each line has to be exchanged in a fixed order.
class TlsInTheClient : public ::testing::TestWithParam<ServerKind> {};

TEST_P(TlsInTheClient, RegistersThroughTlsWithTheCaItTrusts) {
  if (!serverInstalled(GetParam())) GTEST_SKIP() << serverKindName(GetParam()) << " missing";
  testing::TempDirectory certificates("yarnwick-certs");
  const auto made = node::testing::makeTestCertificates(certificates.path());
  ASSERT_EQ(made.problem, "");
  testing::ServerSettings settings;
  settings.tlsCertFile = made.loopback.certFile;
  settings.tlsKeyFile = made.loopback.keyFile;
  IrcServer server(GetParam(), settings);
  ASSERT_TRUE(server.running()) << server.log();

  const std::string entry =
      "irc=127.0.0.1:" + std::to_string(server.port()) + ",cafile=" + made.caFile;
  ClientRun run =
      startClient(ircrcText(), {{"YARNWICK_NODE_OPTIONS", "--host " + entry}, {"IRCNICK", "joe"}});
  // The message of the day ends after registration, so the join is typed only once the server will
  // accept it.
  ASSERT_TRUE(run.terminal->waitFor("*** End of", 15)) << run.terminal->capture();
  run.terminal->typeText("/join #secure");
  run.terminal->pressKey("Enter");
  EXPECT_TRUE(run.terminal->waitFor("*** joe has joined Channel #secure"))
      << run.terminal->capture();
}

INSTANTIATE_TEST_SUITE_P(Servers, TlsInTheClient,
                         ::testing::Values(ServerKind::Ngircd, ServerKind::Inspircd),
                         serverParameterName);

TEST(SaslInTheClient, TheLoginIsShownAndThePasswordNowhere) {
  // The space makes the password two words: the login below matches only if the secrets line is
  // read to its end.
  const std::string password = "hunter2 horse";
  testing::TempDirectory dir("yarnwick-sasl");
  const std::string secrets = (dir.path() / "secrets").string();
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the client starts.
  std::ofstream(secrets) << "irc sasl " << password << "\n";
  ::chmod(secrets.c_str(), 0600);
  int port = 0;
  // Listening begins before the client starts, and fills in the port that its options name.
  const int listener = node::testing::listenOnLoopback(port);

  ClientRun run = startClient(
      ircrcText(), {{"YARNWICK_NODE_OPTIONS", "--host irc=127.0.0.1:" + std::to_string(port) +
                                                  ",sasl=joe --secrets " + secrets},
                    {"IRCNICK", "joe"}});
  const int server = node::testing::acceptWithin(listener);
  ASSERT_GE(server, 0) << run.terminal->capture();
  Receiver got(server);
  const auto say = [&](const std::string& line) { writeAll(server, line + "\r\n"); };
  // Each reply goes out only after the client's line it answers has arrived.
  got.line("CAP LS 302");
  say(":srv CAP * LS :sasl");
  got.line("CAP REQ :sasl");
  say(":srv CAP * ACK :sasl");
  got.line("AUTHENTICATE PLAIN");
  say("AUTHENTICATE +");
  got.line("AUTHENTICATE am9lAGpvZQBodW50ZXIyIGhvcnNl");  // joe\0joe\0hunter2 horse
  say(":srv 900 * joe!joe@127.0.0.1 joe :You are now logged in as joe");
  say(":srv 903 * :SASL authentication successful");
  got.line("CAP END");
  got.lineWhere([](const std::string& l) { return l.rfind("nick ", 0) == 0; }, "with the nick");
  say(":srv 001 joe :Welcome to the scripted server");

  ASSERT_TRUE(run.terminal->waitFor("*** You are now logged in as joe")) << run.terminal->capture();
  run.terminal->typeText("/log");
  run.terminal->pressKey("Enter");
  // This line gives the log known content, so the search for the password cannot pass on an empty
  // file.
  say(":srv NOTICE joe :recorded");
  ASSERT_TRUE(run.terminal->waitFor("recorded")) << run.terminal->capture();
  run.terminal->typeText("/log");
  run.terminal->pressKey("Enter");
  EXPECT_TRUE(testing::pollUntil(5, [&] {
    return run.log().find("recorded") != std::string::npos;
  })) << run.log();
  const std::string screen = run.terminal->capture();
  // The first word alone is searched for, so a password cut at its space is caught too.
  EXPECT_EQ(screen.find("hunter2"), std::string::npos) << screen;
  EXPECT_EQ(run.log().find("hunter2"), std::string::npos) << run.log();
  ::close(server);
  ::close(listener);
}

}  // namespace
}  // namespace yarnwick::e2e
