// The slash commands against a real server, each checked by what the
// client shows and, where it matters, by what the other participant sees.
#include <gtest/gtest.h>

#include "e2e/chat_session.h"

namespace yarnwick::e2e {
namespace {

using Commands = ChatSession;

TEST_P(Commands, NickChangesTheNameAndARefusedNameIsPutBack) {
  // The two share a channel because a server passes a nickname change on only to users who have a
  // channel in common with the one changing.
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(typeAndSee("/nick jim", "*** joe has changed nickname to jim"));
  EXPECT_EQ(statusLine().rfind(" Yarnwick: jim ", 0), 0u) << statusLine();
  EXPECT_TRUE(bob().waitFor("", "jim")) << bob().heard("");

  // bob is connected by now, so the server refuses the name. The status line shows that the client
  // kept jim, and the message below shows that the server did too.
  ASSERT_TRUE(typeAndSee("/nick bob", "*** That nickname is already in use."));
  EXPECT_EQ(statusLine().rfind(" Yarnwick: jim ", 0), 0u) << statusLine();
  type("still here as jim");
  EXPECT_TRUE(bob().waitFor("#pc", "<jim> still here as jim")) << bob().heard("#pc");
}

TEST_P(Commands, AwayShowsTheFlagAndTheOthersSeeTheText) {
  ASSERT_TRUE(typeAndSee("/away gone to lunch", "You have been marked as being away"));
  // The first of the three places between the bars holds the away flag: A here, and the dot again
  // once /away without a text has cleared it.
  EXPECT_NE(statusLine().find("\u2502 AI\u2219 \u2502"), std::string::npos) << statusLine();
  bob().command("/WHOIS joe");
  EXPECT_TRUE(bob().waitFor("", "joe gone to lunch")) << bob().heard("");

  // The other side's away text comes back in a sentence.
  bob().command("/a at the beach");
  // The server must have marked bob before the client asks, or the /whois reply could come without
  // the away text.
  ASSERT_TRUE(bob().waitFor("", "marked as being away"));
  EXPECT_TRUE(typeAndSee("/whois bob", "*** bob is away: at the beach"));

  ASSERT_TRUE(typeAndSee("/away", "You are no longer marked as being away"));
  EXPECT_NE(statusLine().find("\u2502 \u2219I\u2219 \u2502"), std::string::npos) << statusLine();
}

TEST_P(Commands, TopicIsSetAndShown) {
  ASSERT_TRUE(joins("#pc"));
  // bob joins before the topic is set, so he hears of the change itself and not of a topic that
  // was already there. The double blank in the text checks that spacing survives the trip.
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(
      typeAndSee("/topic #pc chat here  today", "*** Topic changed to chat here  today by joe"));
  EXPECT_TRUE(bob().waitFor("#pc", "chat here  today")) << bob().heard("#pc");
  ASSERT_TRUE(typeAndSee("/topic #pc", "*** Channel #pc /TOPIC is chat here  today"));
  // The topic reply holds back the end of the next names list.
  ASSERT_TRUE(typeAndSee("/names #pc", "#pc               :"));
  // The server answers in order, so once the end of /who shows, the end of /names has had its
  // turn. Only then does its absence from the screen prove that it was held back.
  ASSERT_TRUE(typeAndSee("/who #pc", "*** End of /WHO List"));
  EXPECT_EQ(screen().capture().find("*** End of /NAMES List"), std::string::npos)
      << screen().capture();
}

TEST_P(Commands, WhoWhoisListAndNamesComeInTheirColumns) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(typeAndSee("/topic #pc chat here today", "*** Topic changed to"));
  ASSERT_TRUE(bob().join("#pc"));
  // The lists below count on both being in the channel, so the client must have seen bob arrive
  // first.
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));

  ASSERT_TRUE(typeAndSee("/who #pc", "*** End of /WHO List"));
  // Nickname in 11 columns, full name in 23, status in 8, then user@host.
  const std::string bobRow = rowStartingWith("bob        ");
  // The three columns add up to 11 + 23 + 8 = 42 characters. What follows is checked by its ending
  // alone, which leaves open what the server puts before the user name.
  EXPECT_EQ(bobRow.substr(0, 42), "bob        Bob Jones              Here    ")
      << screen().capture();
  EXPECT_TRUE(bobRow.ends_with("bob@127.0.0.1")) << bobRow;
  const std::string joeRow = rowStartingWith("joe        ");
  // joe opened the channel and is its operator, hence the @ after Here.
  EXPECT_EQ(joeRow.substr(0, 42), "joe        Joe Smith              Here@   ")
      << screen().capture();

  ASSERT_TRUE(
      typeAndSee("/whois bob", "*** Using Server irc.yarnwick.local (Yarnwick local server)"));
  const std::string is = rowStartingWith("*** bob is Bob Jones (");
  EXPECT_TRUE(is.ends_with("bob@127.0.0.1) on Channel *")) << screen().capture();
  EXPECT_NE(rowStartingWith("*** Last command received at bob "), "") << screen().capture();

  // The list and the names each begin on a cleared conversation area.
  ASSERT_TRUE(typeAndSee("/list", "*** End of /LIST"));
  EXPECT_EQ(screen().row(1), "Channel           Users  Topic") << screen().capture();
  const std::string pc = rowStartingWith("#pc ");
  // The channel takes 18 columns and the user count 7, so the topic begins at offset 25, under its
  // heading. The count is 2 for joe and bob.
  EXPECT_EQ(pc.substr(0, 25), "#pc               2      ") << screen().capture();
  EXPECT_TRUE(pc.ends_with("chat here today")) << pc;

  ASSERT_TRUE(typeAndSee("/names #pc", "*** End of /NAMES List"));
  const std::string names = screen().row(1);
  EXPECT_EQ(names.substr(0, 19), "#pc               :") << screen().capture();
  // The names are searched for one by one, so their order in the list does not matter.
  EXPECT_NE(names.find("@joe"), std::string::npos) << names;
  EXPECT_NE(names.find("bob"), std::string::npos) << names;
  EXPECT_EQ(screen().row(2), "*** End of /NAMES List") << screen().capture();
}

TEST_P(Commands, InvitationsGoBothWays) {
  ASSERT_TRUE(joins("#side"));
  // joe may set the mode and invite because opening the channel made him its operator.
  ASSERT_TRUE(typeAndSee("/mode #side +i", "*** Channel mode changed to +i by joe"));
  bob().command("/PING keep");  // connects bob before the invitation
  ASSERT_TRUE(typeAndSee("/invite bob #side", "*** You have invited bob to Channel #side"));
  // The channel takes only invited users: bob gets in.
  EXPECT_TRUE(bob().join("#side")) << bob().heard("");
  EXPECT_TRUE(sees("*** bob has joined Channel #side"));

  // bob opens this channel himself, and joe is not in it when the invitation arrives.
  ASSERT_TRUE(bob().join("#back"));
  bob().command("/INVITE joe #back");
  EXPECT_TRUE(sees("*** bob has invited you to Channel #back"));
}

TEST_P(Commands, ModeIsSetAndShown) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  ASSERT_TRUE(typeAndSee("/mode #pc +o bob", "*** Channel mode changed to +o bob by joe"));
  EXPECT_TRUE(bob().waitFor("#pc", "-> +o")) << bob().heard("#pc");
  ASSERT_TRUE(typeAndSee("/mode #pc +l 42", "*** Channel mode changed to +l 42 by joe"));
  const std::string shown = "*** Channel #pc mode is +";
  ASSERT_TRUE(typeAndSee("/mode #pc", shown));
  // The letter among the modes, not the one of "Channel".
  EXPECT_NE(rowStartingWith(shown).find('l', shown.size()), std::string::npos)
      << screen().capture();
}

TEST_P(Commands, KickRemovesTheOtherAndBeingKickedFreesTheChannel) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  type("/kick #pc bob out you  go");
  EXPECT_TRUE(bob().waitFor("#pc", "out you  go")) << bob().heard("#pc");
  EXPECT_TRUE(sees("KICK #pc bob :out you  go"));

  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  // Leaving a channel ends operator status, and bob needs it to kick joe.
  ASSERT_TRUE(typeAndSee("/mode #pc +o bob", "*** Channel mode changed to +o bob by joe"));
  bob().command("/KICK #pc joe :your turn");
  EXPECT_TRUE(sees("*** joe has left Channel #pc"));
  // The channel field is blank but keeps its width, so the bar after it stays in place.
  EXPECT_NE(statusLine().find("Chn:                  \u2502"), std::string::npos) << statusLine();
}

TEST_P(Commands, IgnoreHidesTheOtherAndFollowsANicknameChange) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  type("/ignore bob");
  bob().say("#pc", "hidden words");
  bob().command("/n robert");  // shown; ignoring follows the new name
  ASSERT_TRUE(sees("*** bob has changed nickname to robert"));
  // Sent under the new name, this line stays hidden only if the client carried the ignoring over
  // from bob to robert.
  bob().say("#pc", "still hidden");
  bob().command("/j joe hidden too");
  // Notices are never filtered: once this one shows, the hidden lines,
  // sent before it, have had their turn.
  bob().command("/NOTICE joe :notice after them");
  ASSERT_TRUE(sees("robert notice after them"));
  // Without a nickname the command ends the ignoring, so the next line has to show.
  type("/ignore");
  bob().say("#pc", "heard again");
  ASSERT_TRUE(sees("<#pc:robert> heard again"));
  // The channel lines from before and after the rename and the private message all contain
  // "hidden", so one search covers the three. It comes after the ignoring has ended, which also
  // shows that suppressed lines are not brought back.
  EXPECT_EQ(screen().capture().find("hidden"), std::string::npos) << screen().capture();
}

TEST_P(Commands, AStarStandsForTheCurrentChannelInWhoAndNames) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  ASSERT_TRUE(typeAndSee("/names *", "*** End of /NAMES List"));
  // The star must have been replaced by the joined channel, as the row names #pc itself.
  EXPECT_EQ(screen().row(1).substr(0, 19), "#pc               :") << screen().capture();
  ASSERT_TRUE(typeAndSee("/who *", "*** End of /WHO List"));
  EXPECT_NE(rowStartingWith("bob        Bob Jones "), "") << screen().capture();
}

// Each test above runs once per listed server, so the nine tests make 27 runs; SetUp() skips those
// whose server is not installed.
YARNWICK_ON_EACH_SERVER(Commands);

}  // namespace
}  // namespace yarnwick::e2e
