/*
 * Feeds raw numeric replies to the message handler and checks what they leave on screen and in the
 * session's nickname fields and names-end flag. Each test builds a fresh Scenario and starts a
 * chat session, so its first printed line lands on row 1. Later replies in the same test print
 * below, because the helper carries the cursor row forward; row numbers therefore also tell which
 * replies printed nothing.
 */
#include "server/numeric_replies.h"

#include "server_test_support.h"
#include "ui/status_line.h"

namespace yarnwick::testing {
namespace {

struct NumericCase {
  // Set over the session's usual nickname. With rv, the first match in ":srv 341 rv bob #pc" lies
  // inside the sender, so the word after it, 341, is taken for the invited name.
  std::string nickname;
  std::string received;
  // Row 1 afterwards. Empty also means the handler must end in a restart, as for ME, which does
  // not match the lower-case me in its line.
  std::string shown;
};

// The nickname is searched exactly in the whole line, sender included, and
// 313 skips as many characters as the nickname has.
const NumericCase kNumericCases[] = {
    {"rv", ":srv 341 rv bob #pc", "*** You have invited 341 to Channel rv bob #pc"},
    {"sr", ":srv 324 sr #pc +nt", "*** Channel 324 mode is sr #pc +nt"},
    {"rv", ":srv 317 rv bob 42 :seconds idle", "*** Last command received at 317 rv bob 42"},
    {"rv", ":srv 301 rv bob :at lunch", "*** 301 is away: v bob :at lunch"},
    {"ME", ":srv 341 me bob #pc", ""},
    {"abc", ":srv 313 me bob :is an operator", "***bob is a network operator."},
    {"m", ":srv 313 me bob :is an operator", "***e bob is a network operator."},
    {"me", ":srv 322 me #abcdefghijklmno 5 :t", "#abcdefghijklmno  5      t"},
    {"me", ":srv 322 me #abcdefghijklmnopqrs 5 :t", "#abcdefghijklmno  5      t"},
    {"me", ":srv 322 me #pc 1234567 :topic", "#pc" + std::string(15, ' ') + "1234567topic"},
    {"me", ":srv 322 me #pc 12 :", "#pc" + std::string(15, ' ') + "12"},
    {"me", ":srv 406 me bob", "*** :srv 406 me bob"},
    {"me", ":srv 391 me srv :Tuesday :late", "Tuesday :late"},
    {"me", ":srv 311 me bob bu pc7 #a,#b :Bob", "*** bob is Bob (bu@pc7) on Channel #a,#b"},
    {"me", ":srv 312 me hub2 :Some: server", "*** Using Server hub2 (Some: server)"},
};

TEST(NumericReplies, StepsTakenExactly) {
  for (const NumericCase& c : kNumericCases) {
    SCOPED_TRACE(c.nickname + " " + c.received);
    Scenario t;
    startChatSession(t);
    t.s.nickname = c.nickname;
    const RunEnd end = handleReceived(t, c.received);
    EXPECT_EQ(end, c.shown.empty() ? RunEnd::Restart : RunEnd::Returned);
    t.expectRow(1, c.shown);
  }
}

TEST(NumericReplies, TopicReplyHidesTheEndOfTheNextNamesList) {
  Scenario t;
  startChatSession(t);
  handleReceived(t, ":srv 332 me #pc :news");
  EXPECT_TRUE(t.s.namesEndSuppression);
  // The answer to /topic has no end line of its own; the next /names list
  // loses its end line instead.
  handleReceived(t, ":srv 353 me = #pc :me bob");
  // This first end line is swallowed and clears the flag; the second one below is printed.
  handleReceived(t, ":srv 366 me #pc :End of NAMES");
  EXPECT_FALSE(t.s.namesEndSuppression);
  handleReceived(t, ":srv 366 me #pc :End of NAMES");
  t.expectRow(1, "*** Channel #pc /TOPIC is news");
  t.expectRow(2, ":srv 353 me = #pc :me bob");
  t.expectRow(3, "*** End of /NAMES List");
  // Four replies fill only three rows, which shows that exactly one end line was dropped.
  t.expectRow(4, "");
}

// A session right after "/nick", the status line showing the new name.
void afterNickChange(Scenario& t, const std::string& nickname, const std::string& previous) {
  startChatSession(t);
  t.s.nickname = nickname;
  t.s.previousNickname = previous;
  // Puts the new name on row 24 first, so that finding the old one there later proves the refusal
  // redrew the line.
  t.run([&] { redrawStatusLine(t.s); });
}

TEST(NumericReplies, RefusedNicknameGoesBackToThePreviousOne) {
  Scenario t;
  afterNickChange(t, "newme", "me");
  handleReceived(t, ":srv 433 me newme :Nickname is already in use");
  EXPECT_EQ(t.s.nickname, "me");
  // The name is padded to ten columns after the eleven of the label, so the separator stays in
  // column 22 and nothing of newme remains.
  EXPECT_EQ(t.rowText(24).substr(0, 23), " Yarnwick: me        \xB3 ");
  t.expectRow(1, "*** That nickname is already in use.");
}

TEST(NumericReplies, ARefusalWithoutReasonBringsThePreviousNicknameBackSilently) {
  Scenario t;
  afterNickChange(t, "1abc", "me");
  handleReceived(t, ":srv NOTICE me :Nickname 1abc refused: Erroneous nickname");
  // Nothing follows the last colon, so no message is printed, yet the nickname is still restored.
  handleReceived(t, ":srv 433 me 1abc :");
  EXPECT_EQ(t.s.nickname, "me");
  EXPECT_EQ(t.rowText(24).substr(0, 23), " Yarnwick: me        \xB3 ");
  t.expectRow(1, "srv Nickname 1abc refused: Erroneous nickname");
  t.expectRow(2, "");
}

TEST(NumericReplies, RefusedStartNicknameLeavesNoneBeforeAnyChange) {
  Scenario t;
  startChatSession(t);
  handleReceived(t, ":srv 433 * me :Nickname is already in use");
  // No nickname change has stored a previous name here, so going back leaves an empty one.
  EXPECT_EQ(t.s.nickname, "");
  EXPECT_EQ(t.rowText(24).substr(0, 22), " Yarnwick:           \xB3");
  t.expectRow(1, "*** That nickname is already in use.");
}

TEST(NumericReplies, UnknownCommandReplyShowsNothing) {
  Scenario t;
  startChatSession(t);
  handleReceived(t, ":srv 421 me FOO :Unknown command");
  handleReceived(t, ":srv 372 me :- motd");
  // Had the 421 reply printed even a blank line, this text would stand on row 2.
  t.expectRow(1, ":srv 372 me :- motd");
}

}  // namespace
}  // namespace yarnwick::testing
