/*
 * Runs a session against a real server and turns what the terminal shows into assertions. SetUp()
 * brings up the server before the client, because the client is handed the server's port, and then
 * waits for registration. From there text goes in as keys and results come back by polling the
 * screen, so a wait passes at once if its text is still there from an earlier step.
 */
#include "e2e/chat_session.h"

#include <unistd.h>

#include <sstream>

#include "support/poll_until.h"

namespace yarnwick::e2e {

using testing::pollUntil;

std::string serverParameterName(const ::testing::TestParamInfo<ServerKind>& info) {
  return serverKindName(info.param);
}

void ChatSession::SetUp() {
  if (!serverInstalled(GetParam())) GTEST_SKIP() << serverKindName(GetParam()) << " missing";
  // Checked before every test, including those that never call bob().
  if (::access("/usr/bin/ii", X_OK) != 0) GTEST_SKIP() << "ii missing";
  server_ = startSessionServer(GetParam(), serverSettings());
  run_ = startClient(ircrcText(), {{"YARNWICK_NODE_OPTIONS",
                                    "--host irc=127.0.0.1:" + std::to_string(server_->port())},
                                   {"IRCNICK", nickname()}});
  // Registration is complete when the message of the day has ended.
  ASSERT_TRUE(screen().waitFor("*** End of", 15)) << screen().capture() << server_->log();
}

IiParticipant& ChatSession::bob() {
  if (!bob_) bob_ = std::make_unique<IiParticipant>(server_->port(), "bob", "Bob Jones");
  return *bob_;
}

void ChatSession::type(const std::string& line) {
  screen().typeText(line);
  screen().pressKey("Enter");
}

::testing::AssertionResult ChatSession::sees(const std::string& text, double seconds) {
  if (screen().waitFor(text, seconds)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the screen does not show \"" << text << "\":\n"
                                       << screen().capture();
}

::testing::AssertionResult ChatSession::typeAndSee(const std::string& line,
                                                   const std::string& text) {
  type(line);
  return sees(text);
}

::testing::AssertionResult ChatSession::inputRowIs(const std::string& text) {
  if (pollUntil(5, [&] { return screen().row(25) == text; })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row 25 is \"" << screen().row(25) << "\", not \"" << text << "\":\n"
         << screen().capture();
}

::testing::AssertionResult ChatSession::joins(const std::string& channel) {
  return typeAndSee("/join " + channel, "*** joe has joined Channel " + channel);
}

std::vector<std::string> ChatSession::conversation() {
  std::istringstream lines(screen().capture());
  std::vector<std::string> rows;
  std::string line;
  while (rows.size() < 23 && std::getline(lines, line)) {
    // For a blank row find_last_not_of() returns npos, and adding 1 wraps it to 0, so the whole
    // row is erased; "ab  " gives 1 + 1 = 2 and keeps "ab".
    line.erase(line.find_last_not_of(' ') + 1);
    rows.push_back(line);
  }
  return rows;
}

std::string ChatSession::rowStartingWith(const std::string& text) {
  for (const std::string& row : conversation()) {
    if (row.rfind(text, 0) == 0) return row;
  }
  // Callers take substr(0, n) of this, which is valid on an empty string, so a missing row fails
  // their comparison instead of throwing.
  return "";
}

}  // namespace yarnwick::e2e
