// Another user holds the nickname the client starts with, on each real
// server: the client hears the server's refusal, the user picks another
// name, and from then on that user's lines, part, kick and quit are never
// taken for the client's own, and what the client writes to that user
// reaches that user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "e2e/chat_session.h"
#include "e2e/client_fixture.h"
#include "e2e/ii_participant.h"
#include "e2e/local_servers.h"
#include "e2e/tmux_session.h"
#include "support/poll_until.h"

namespace yarnwick::e2e {
namespace {

// An ii process registers as alice and joins #pc before the client starts under the same name, so
// the client's first nickname is sure to be refused. The tests then type in the client, act as
// alice through ii, and compare the conversation, the status line and what ii received.
class Squatter : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    if (!serverInstalled(GetParam())) GTEST_SKIP() << serverKindName(GetParam()) << " missing";
    if (::access("/usr/bin/ii", X_OK) != 0) GTEST_SKIP() << "ii missing";
    server_ = startSessionServer(GetParam(), {});
    alice_ = std::make_unique<IiParticipant>(server_->port(), "alice", "The Real Alice");
    // Alice is first into the channel, which makes her its operator; the mode change in the first
    // test relies on that.
    ASSERT_TRUE(alice_->join("#pc"));
    run_ = startClient(ircrcText(), {{"YARNWICK_NODE_OPTIONS",
                                      "--host irc=127.0.0.1:" + std::to_string(server_->port())},
                                     {"IRCNICK", "alice"}});
  }

  TmuxSession& screen() { return *run_.terminal; }
  ::testing::AssertionResult sees(const std::string& text) {
    if (screen().waitFor(text, 10)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the screen does not show \"" << text << "\":\n"
                                         << screen().capture();
  }
  void type(const std::string& line) {
    screen().typeText(line);
    screen().pressKey("Enter");
  }
  // Polled, since the status line may be redrawn later than the conversation line a test has just
  // seen. It is row 24, right above the input row.
  bool statusShows(const std::string& text) {
    return testing::pollUntil(5, [&] { return screen().row(24).find(text) != std::string::npos; });
  }

  // Members are destroyed in reverse order: the client goes first, then ii, and the server they
  // both use last.
  std::unique_ptr<IrcServer> server_;
  std::unique_ptr<IiParticipant> alice_;
  ClientRun run_;
};

TEST_P(Squatter, TheHolderOfTheClientsNameStaysAnotherUser) {
  ASSERT_TRUE(sees("*** That nickname is already in use."));
  // A match at position 0 is a prefix test: the name field must be blank while no nickname has
  // been accepted.
  EXPECT_EQ(screen().row(24).rfind(" Yarnwick:           ", 0), 0U) << screen().row(24);
  type("/nick joe");
  // Registration can finish only once a free name is given, so the message of the day ends after
  // /nick and not before.
  ASSERT_TRUE(sees("*** End of"));
  type("/join #pc");
  ASSERT_TRUE(sees("*** joe has joined Channel #pc"));

  alice_->say("#pc", "hello from the real alice");
  EXPECT_TRUE(sees("<#pc:alice> hello from the real alice"));
  alice_->command("/PRIVMSG joe :psst, private");
  EXPECT_TRUE(sees("*alice* psst, private"));
  type("/msg alice the client writes to alice");
  EXPECT_TRUE(alice_->waitFor("joe", "the client writes to alice")) << alice_->heard("joe");
  type("/whois alice");
  EXPECT_TRUE(sees("*** alice is The Real Alice"));

  // Joe needs operator status for the kick below, and alice can grant it only while she is still
  // in the channel.
  alice_->command("/MODE #pc +o joe");
  EXPECT_TRUE(sees("*** Channel mode changed to +o joe by alice"));
  alice_->command("/PART #pc :off");
  EXPECT_TRUE(sees("*** alice has left Channel #pc"));
  EXPECT_TRUE(statusShows("Chn: #pc")) << screen().row(24);
  // She has to be back in the channel before she can be kicked from it, and again after the kick
  // so that the server passes her quit on to joe.
  ASSERT_TRUE(alice_->join("#pc"));
  type("/kick #pc alice out you go");
  EXPECT_TRUE(sees("KICK #pc alice :out you go"));
  EXPECT_TRUE(statusShows("Chn: #pc")) << "a kick of alice left the channel: " << screen().row(24);
  ASSERT_TRUE(alice_->join("#pc"));
  alice_->command("/QUIT :real alice leaves");
  EXPECT_TRUE(sees("*** alice signed off."));
  type("still here");
  EXPECT_TRUE(sees(">> still here"));
  EXPECT_TRUE(statusShows("Chn: #pc")) << screen().row(24);
  // The search minds case: "*** alice signed off." does not match, a capitalised "Signed off"
  // would.
  EXPECT_EQ(screen().capture().find("Signed off"), std::string::npos) << screen().capture();
}

TEST_P(Squatter, ARefusedNickChangeShowsOnlyTheServersReason) {
  ASSERT_TRUE(sees("*** That nickname is already in use."));
  type("/nick joe");
  ASSERT_TRUE(sees("*** End of"));
  // Clears away the refusal from the start, so that "already in use" can be searched for below.
  type("/clear");
  // A nickname may not begin with a digit, so this one is refused for its form and not because
  // somebody holds it.
  type("/nick 9lives");
  EXPECT_TRUE(sees("Nickname 9lives refused: "));
  EXPECT_TRUE(statusShows(" Yarnwick: joe ")) << screen().row(24);
  EXPECT_EQ(screen().capture().find("already in use"), std::string::npos) << screen().capture();
  // Alice is still connected through ii, so this refusal is the one for a name in use, and joe
  // must stay on the status line again.
  type("/nick alice");
  EXPECT_TRUE(sees("*** That nickname is already in use."));
  EXPECT_TRUE(statusShows(" Yarnwick: joe ")) << screen().row(24);
}

YARNWICK_ON_EACH_SERVER(Squatter);

}  // namespace
}  // namespace yarnwick::e2e
