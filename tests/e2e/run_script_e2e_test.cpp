// scripts/run.sh as a user starts it, in tmux: against its own private
// server, and against a TLS server on 127.0.0.1 whose certificate is
// self-signed, which only --fingerprint or --cafile make it trust. The
// script builds into this test's own build tree, which is up to date.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "e2e/client_fixture.h"
#include "node/test_certificates.h"
#include "support/temp_directory.h"

namespace yarnwick::e2e {
namespace {

using node::testing::readWhole;
using node::testing::runOpenssl;

struct SelfSigned {
  std::string certFile;
  std::string keyFile;
  std::string fingerprint;  // SHA-256, "AB:CD:..."
  std::string problem;      // empty when it was made
};

SelfSigned makeSelfSigned(const std::string& dir) {
  SelfSigned made{dir + "/server.pem", dir + "/server.key", "", ""};
  const std::string log = dir + "/openssl.log";
  const bool ok =
      runOpenssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-keyout", made.keyFile, "-out", made.certFile, "-days", "2", "-subj",
                  "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
                 log) &&
      runOpenssl({"x509", "-noout", "-fingerprint", "-sha256", "-in", made.certFile},
                 dir + "/fingerprint");
  if (!ok) {
    made.problem = readWhole(log);
    return made;
  }
  std::string line = readWhole(dir + "/fingerprint");
  line = line.substr(line.find('=') + 1);
  made.fingerprint = line.substr(0, line.find_first_of("\r\n"));
  return made;
}

class RunScript : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!serverInstalled(ServerKind::Ngircd)) GTEST_SKIP() << "ngircd missing";
  }

  // run.sh with the arguments; the pane stays after it has ended.
  void start(const std::string& arguments) {
    started_ = std::chrono::steady_clock::now();
    const std::string script = std::string(YARNWICK_SOURCE_DIR) + "/scripts/run.sh";
    screen_ = std::make_unique<TmuxSession>(
        shellQuote(script) + " --nick joe " + arguments + "; echo run.sh ended; sleep 30",
        std::map<std::string, std::string>{{"YARNWICK_BUILD_DIR", YARNWICK_BINARY_DIR},
                                           {"XDG_STATE_HOME", home_.file("state")},
                                           {"HOME", home_.path().string()},
                                           {"TERM", "xterm-256color"},
                                           {"LANG", "C.UTF-8"}},
        home_.path().string());
  }
  double secondsSinceStart() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  }
  // Registered once the message of the day has ended; then /quit and back in
  // the shell, where what the script printed before the client shows again.
  ::testing::AssertionResult chatsAndQuits() {
    if (!screen_->waitFor("*** End of", 60)) {
      return ::testing::AssertionFailure() << "no session:\n" << screen_->capture();
    }
    screen_->typeText("/quit");
    screen_->pressKey("Enter");
    if (!screen_->waitFor("run.sh ended", 15)) {
      return ::testing::AssertionFailure() << "no end:\n" << screen_->capture();
    }
    return ::testing::AssertionSuccess();
  }
  TmuxSession& screen() { return *screen_; }
  std::string sessionDirectory() const { return home_.file("state") + "/yarnwick"; }

  testing::TempDirectory home_{"yarnwick-run"};
  std::unique_ptr<TmuxSession> screen_;
  std::chrono::steady_clock::time_point started_;
};

TEST_F(RunScript, HelpNamesTheWaysToTrustAServer) {
  const std::string help =
      runCommand(shellQuote(std::string(YARNWICK_SOURCE_DIR) + "/scripts/run.sh") + " --help");
  for (const char* option : {"--tls", "--fingerprint HEX", "--cafile PATH", "--sasl ACCOUNT"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
  }
}

TEST_F(RunScript, ThePrivateServerAndTheSessionDirectoryAreNamedAtTheStart) {
  start("");
  ASSERT_TRUE(chatsAndQuits());
  const std::string shown = screen().capture();
  EXPECT_NE(shown.find("Building Yarnwick in"), std::string::npos) << shown;
  const std::string named = "Private IRC server (ngircd) on 127.0.0.1:";
  const std::size_t at = shown.find(named);
  ASSERT_NE(at, std::string::npos) << shown;
  const int port = std::atoi(shown.c_str() + at + named.size());
  EXPECT_GT(port, 0) << shown;
  EXPECT_LT(port, 65536) << shown;
  EXPECT_NE(shown.find("Connecting to 127.0.0.1:" + std::to_string(port) + " as joe"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Session directory (ircrc, IRC.LOG): " + sessionDirectory()),
            std::string::npos)
      << shown;
}

class RunScriptOverTls : public RunScript {
 protected:
  void SetUp() override {
    RunScript::SetUp();
    if (IsSkipped()) return;
    certificate_ = makeSelfSigned(certificates_.path().string());
    ASSERT_EQ(certificate_.problem, "");
    server_ = std::make_unique<IrcServer>(
        ServerKind::Ngircd, testing::ServerSettings{.tlsCertFile = certificate_.certFile,
                                                    .tlsKeyFile = certificate_.keyFile});
    ASSERT_TRUE(server_->running()) << server_->log();
  }
  std::string serverArgument() const {
    return "--server 127.0.0.1:" + std::to_string(server_->port());
  }

  testing::TempDirectory certificates_{"yarnwick-certs"};
  SelfSigned certificate_;
  std::unique_ptr<IrcServer> server_;
};

TEST_F(RunScriptOverTls, AFingerprintOrTheCertificateAsCaFileIsTrusted) {
  for (const std::string& trust :
       {"--fingerprint " + certificate_.fingerprint, "--cafile " + certificate_.certFile}) {
    SCOPED_TRACE(trust);
    start(serverArgument() + " " + trust);
    ASSERT_TRUE(chatsAndQuits());
    EXPECT_NE(screen().capture().find("Connecting to 127.0.0.1:" + std::to_string(server_->port()) +
                                      " over TLS as joe"),
              std::string::npos)
        << screen().capture();
  }
}

// Without a way to trust it, the node refuses the certificate, and the
// client ends as soon as the terminal server says so, with its reason,
// well before the 15 seconds it gives a connection.
TEST_F(RunScriptOverTls, ARefusedCertificateIsToldAtOnce) {
  start(serverArgument() + " --tls");
  ASSERT_TRUE(screen().waitFor("run.sh ended", 60)) << screen().capture();
  EXPECT_LT(secondsSinceStart(), 14.0) << "the client waited out its limit";
  const std::string shown = screen().capture();
  EXPECT_NE(shown.find("*** Unable to connect to server: Aborting."), std::string::npos) << shown;
  EXPECT_NE(shown.find("%TLS: "), std::string::npos) << shown;
}

}  // namespace
}  // namespace yarnwick::e2e
