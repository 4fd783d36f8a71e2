// A conversation between the client and a second, real client on a real
// server: registration, the channel, messages both ways, private messages
// and the other participant's events as the client shows them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/chat_session.h"

namespace yarnwick::e2e {
namespace {

using Conversation = ChatSession;

TEST_P(Conversation, RegistrationShowsTheStatusLineAndTellsTheServerWhoWeAre) {
  EXPECT_EQ(statusLine().rfind(" Yarnwick: joe       \u2502 Chn:", 0), 0u) << screen().capture();
  EXPECT_NE(statusLine().find("\u2502 \u2219I\u2219 \u2502"), std::string::npos) << statusLine();
  EXPECT_TRUE(inputRowIs("+"));
  bob().command("/WHOIS joe");
  EXPECT_TRUE(bob().waitFor("", "Joe Smith")) << bob().heard("");
  EXPECT_NE(bob().heard("").find("joe 127.0.0.1 * Joe Smith"), std::string::npos)
      << bob().heard("");
}

TEST_P(Conversation, JoiningShowsTheNamesAndPutsTheChannelOnTheStatusLine) {
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(joins("#pc"));
  EXPECT_NE(statusLine().find("Chn: #pc              \u2502"), std::string::npos) << statusLine();
  // The names list comes in its columns; its end is not shown after a join.
  ASSERT_TRUE(sees("#pc               :"));
  const std::string names = rowStartingWith("#pc               :");
  EXPECT_NE(names.find("@bob"), std::string::npos) << names;
  EXPECT_NE(names.find("joe"), std::string::npos) << names;
  EXPECT_EQ(screen().capture().find("End of /NAMES"), std::string::npos) << screen().capture();
  EXPECT_TRUE(bob().waitFor("#pc", "joe(")) << bob().heard("#pc");
}

TEST_P(Conversation, ChannelMessagesWithBlanksGoBothWays) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  bob().say("#pc", "hello there,  joe   how are you");
  EXPECT_TRUE(sees("<#pc:bob> hello there,  joe   how are you"));

  type("fine thanks,  bob   and you?");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> fine thanks,  bob   and you?")) << bob().heard("#pc");
  EXPECT_TRUE(sees(">> fine thanks,  bob   and you?"));
}

TEST_P(Conversation, PrivateMessagesGoBothWaysAndQueryKeepsThePartner) {
  bob().command("/j joe psst,  just   us");
  ASSERT_TRUE(sees("*bob* psst,  just   us"));

  type("/msg bob see you  later");
  EXPECT_TRUE(bob().waitFor("joe", "<joe> see you  later")) << bob().heard("joe");
  EXPECT_TRUE(sees("*bob* see you  later"));

  type("/query bob");
  ASSERT_TRUE(sees("Que: bob       \u2502"));
  type("typed straight to bob");
  EXPECT_TRUE(bob().waitFor("joe", "<joe> typed straight to bob")) << bob().heard("joe");
  EXPECT_TRUE(sees("*bob* typed straight to bob"));

  // Without a partner and a channel, typed text has nowhere to go.
  type("/query");
  ASSERT_TRUE(sees("Que:           \u2502"));
  type("to nobody");
  EXPECT_TRUE(sees("*** Cannot send text to channel 0."));
  EXPECT_EQ(bob().heard("joe").find("to nobody"), std::string::npos) << bob().heard("joe");
}

TEST_P(Conversation, TheOtherParticipantsEventsReadInTheirShortForms) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  EXPECT_TRUE(sees("*** bob has joined Channel #pc"));
  bob().say("#pc", "a line from bob");
  EXPECT_TRUE(sees("<#pc:bob> a line from bob"));
  bob().command("/n robert");
  EXPECT_TRUE(sees("*** bob has changed nickname to robert"));
  // joe opened the channel and is its operator; robert may set the topic
  // once joe lets him.
  type("/mode #pc +o robert");
  ASSERT_TRUE(sees("*** Channel mode changed to +o robert by joe"));
  bob().say("#pc", "/t new topic");
  EXPECT_TRUE(sees("*** Topic changed to new topic by robert"));
  bob().say("#pc", "/l");
  EXPECT_TRUE(sees("*** robert has left Channel #pc"));
  // The client's own channel is untouched by the others' comings and goings.
  EXPECT_NE(statusLine().find("Chn: #pc "), std::string::npos) << statusLine();
}

class QuietConversation : public ChatSession {
 protected:
  int pingSeconds() const override { return 5; }
};

TEST_P(QuietConversation, AnswersThePingsOfTheServerPastItsTimeout) {
  // The server pings every 5 seconds and drops a client that does not
  // answer; three rounds pass with nothing typed.
  std::this_thread::sleep_for(std::chrono::seconds(12));
  bob().command("/WHOIS joe");
  EXPECT_TRUE(bob().waitFor("", "Joe Smith")) << bob().heard("") << screen().capture();
  EXPECT_EQ(screen().capture().find("Aborting"), std::string::npos) << screen().capture();
}

YARNWICK_ON_EACH_SERVER(Conversation);
YARNWICK_ON_EACH_SERVER(QuietConversation);

}  // namespace
}  // namespace yarnwick::e2e
