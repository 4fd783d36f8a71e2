#pragma once
// One whole session per test, on each real server: the client in tmux at
// 80x25 reaching the server through its embedded dial-up node as joe, and
// ii as a second participant when a test asks for one.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e/client_fixture.h"
#include "e2e/ii_participant.h"
#include "e2e/local_servers.h"

namespace yarnwick::e2e {

class ChatSession : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override;
  virtual int pingSeconds() const { return 120; }
  // How the server is set up, and the nickname the client starts with.
  virtual testing::ServerSettings serverSettings() const { return {.pingSeconds = pingSeconds()}; }
  virtual std::string nickname() const { return "joe"; }

  TmuxSession& screen() { return *run_.terminal; }
  IrcServer& server() { return *server_; }
  ClientRun& client() { return run_; }
  // The participant, connected on first use under the nickname bob.
  IiParticipant& bob();

  void type(const std::string& line);  // the keys of the line, then Enter
  // Types the line and waits until the screen shows the text.
  ::testing::AssertionResult typeAndSee(const std::string& line, const std::string& text);
  ::testing::AssertionResult sees(const std::string& text, double seconds = 5.0);
  // Waits until row 25 is exactly the text (trailing blanks dropped).
  ::testing::AssertionResult inputRowIs(const std::string& text);
  // Joins with the client and waits for its join notice.
  ::testing::AssertionResult joins(const std::string& channel);
  // The rows of the conversation area, 1 to 23, trailing blanks dropped.
  std::vector<std::string> conversation();
  // The first row of the conversation area that begins with the text, or "".
  std::string rowStartingWith(const std::string& text);
  std::string statusLine() { return screen().row(24); }

 private:
  std::unique_ptr<IrcServer> server_;
  ClientRun run_;
  std::unique_ptr<IiParticipant> bob_;
};

std::string serverParameterName(const ::testing::TestParamInfo<ServerKind>& info);

#define YARNWICK_ON_EACH_SERVER(Suite)                                                 \
  INSTANTIATE_TEST_SUITE_P(                                                            \
      Servers, Suite,                                                                  \
      ::testing::Values(ServerKind::Ngircd, ServerKind::Inspircd, ServerKind::Hybrid), \
      serverParameterName)

}  // namespace yarnwick::e2e
