/*
 * Feeds received lines to the message handler and checks what reaches the chat page, the session
 * values and the status line. Two tables run each line in a fresh scenario: one for lines that are
 * handled normally, with or without output, and one for lines whose handling ends in Restart. The
 * other tests send several lines through one session, because the ignored nickname, the channel
 * slots and the names-end flag carry over from line to line. handleReceived moves the saved row
 * after each line, so the row numbers expected there follow from how many lines have printed so
 * far.
 */
#include "server/event_display.h"

#include "server_test_support.h"

namespace yarnwick::testing {
namespace {

// The padded rows of the table follow fixed widths. A NAMREPLY channel is cut to 16 characters in
// a column of 18, so "#a-very-long-channel" becomes "#a-very-long-cha" and two blanks. A WHOREPLY
// row gives the nickname 11 columns, the real name 21 characters in 23 columns and the state 8, so
// a nickname of 11 characters runs straight into the real name.
struct ShownCase {
  std::string received;
  std::string shown;  // row 1; "" for nothing
};

// Forms beyond the worked examples: echoes, marks, who-replies, name lists,
// and the steps taken exactly as they stand. Nickname me, channel #pc.
const ShownCase kShownCases[] = {
    {"privmsg +pc hello", ">> hello"},
    {"privmsg -pc hello", ">> hello"},
    {"privmsg bob hi there", "*bob* hi there"},
    {"grph #pc 1 2 3", ">> 1 2 3"},
    {"msg bob hi", ">> bob hi"},
    {"msg", "msg"},
    {"wallops :hi all", ">>> :hi all"},
    {"wallops", "wallops"},
    {"NOTICE AUTH :*** Looking up your hostname", "*** Looking up your hostname"},
    {"NAMREPLY * * :me bob", "Unknown     *     :me bob"},
    {"NAMREPLY = #a-very-long-channel :me", "#a-very-long-cha  :me"},
    {"WHOREPLY #pc bu pc7 hub bob H :Bob Smith",
     "bob        Bob Smith              Here    bu@pc7"},
    {"WHOREPLY #pc bu pc7 hub bob S :Bob", "bob        Bob                    Status  bu@pc7"},
    {"WHOREPLY #pc bu pc7 hub bob H*@ :Bob", "bob        Bob                    Here*@  bu@pc7"},
    {"WHOREPLY #pc bu pc7 hub bob G* :Bob", "bob        Bob                    Away*   bu@pc7"},
    {"WHOREPLY #pc bu pc7 hub bob HG :Bob", "bob        Bob                    Away    bu@pc7"},
    {"WHOREPLY #pc bu pc7 hub abcdefghijk H :Bob",
     "abcdefghijkBob                    Here    bu@pc7"},
    {"WHOREPLY #pc bu a23456789b123456789c123456789d1 hub bob H :abcdefghijklmnopqrstuvwxyz",
     "bob        abcdefghijklmnopqrstu  Here    bu@a23456789b123456789c123456789"},
    {"Wx #pc bu pc7 hub bob @ :Bob", "bob        Bob                    @       bu@pc7"},
    {":bob PRIVMSG #pc :", ""},
    {":srv NOTICE me :", ""},
    {":bob MSG me :psst", "<bob> psst"},
    {":bob MSG me :", ""},
    {":bob MODE #pc +m  ", "*** Channel mode changed to +m by bob"},
    {":bob MODE #pc ", ""},
    {":bob MODE #pc :+nt", "*** Channel mode changed to +nt by bob"},
    {":bob TOPIC #pc topic", "*** Topic changed to bob TOPIC #pc topic by bob"},
    {":bob PART #pc :bye", "*** bob has left Channel :bye"},
    {":bob INVITE me :#pc", "*** bob has invited you to Channel :#pc"},
    {":bob PRIVMSG ME :psst", "*bob* psst"},
    {":bob PRIVMSG #pc :a :b", "<#pc:bob> a :b"},
};

TEST(EventDisplay, ShownForms) {
  for (const ShownCase& c : kShownCases) {
    SCOPED_TRACE(c.received);
    Scenario t;
    startChatSession(t);
    // Returned is expected even where nothing is shown: an empty message text is a normal outcome
    // here, unlike the lines of kDroppedLines, which end in Restart.
    EXPECT_EQ(handleReceived(t, c.received), RunEnd::Returned);
    t.expectRow(1, c.shown);
    // An empty second row proves that the line printed one row at most.
    t.expectRow(2, "");
  }
}

// Lines a step drops. Whatever the session held before stays as it was.
const char* const kDroppedLines[] = {
    "WHOREPLY #pc bu pc7 hub bob H",
    "WHOREPLY #pc bu pc7 hub bob X :Bob",
    "WHOREPLY #pc bu pc7 hub bob H :",
    "WHOREPLY #pc bu pc7 hub  H :Bob",
    ":bob PRIVMSG #pc hello",
    ":bob PRIVMSG #pc",
    "privmsg #pc",
    "NAMREPLY = #pc",
    ":srv 341 you bob #pc",
    ":srv 341 me bob",
    ":srv 322 me #pc  :x",
    ":srv 322 me",
    ":srv 322 me #pc",
    ":srv 317 me bob 42",
    ":srv 324 you #pc +nt",
    ":srv 324 me #pc",
    ":srv 314 me bob",
    ":srv 312 me",
    ":srv 311 me bob bu pc7",
    ":srv 313 me bob is",
    ":bob JOIN",
};

// One line is printed before the dropped line and one after it. If the dropped line printed
// anything or moved the cursor, the last line would not stand on row 2, directly below the first.
TEST(EventDisplay, FailingStepDropsTheLineAndKeepsTheSession) {
  for (const char* received : kDroppedLines) {
    SCOPED_TRACE(received);
    Scenario t;
    startChatSession(t);
    // These values differ from those a fresh chat session has, so a Restart that reset the session
    // would show in the checks below.
    t.s.namesEndSuppression = true;
    t.s.ignoredNickname = "zed";
    t.s.previousNickname = "old";
    handleReceived(t, ":srv 001 me :Welcome");
    EXPECT_EQ(handleReceived(t, received), RunEnd::Restart);
    handleReceived(t, ":srv 002 me :next");
    t.expectRow(1, ":srv 001 me :Welcome");
    t.expectRow(2, ":srv 002 me :next");
    t.expectRow(3, "");
    EXPECT_TRUE(t.s.namesEndSuppression);
    EXPECT_EQ(t.s.ignoredNickname, "zed");
    EXPECT_EQ(t.s.nickname, "me");
    EXPECT_EQ(t.s.currentChannel, "#pc");
    t.expectNothingSent();
  }
}

// The ignored name matches across letter case, so BOB is silenced while bob is ignored. The NICK
// line is still shown and moves the ignoring on to robert. The QUIT of Robert is shown as well and
// empties the name, so the last message appears again. Of the eight lines, four print.
TEST(EventDisplay, IgnoringFollowsTheNicknameAndEndsWithTheSignOff) {
  Scenario t;
  startChatSession(t);
  t.s.ignoredNickname = "bob";
  handleReceived(t, ":BOB PRIVMSG #pc :not shown");
  handleReceived(t, ":bob MSG me :not shown");
  handleReceived(t, ":bob INVITE me #secret");
  handleReceived(t, ":bob NICK robert");
  EXPECT_EQ(t.s.ignoredNickname, "robert");
  handleReceived(t, ":robert PRIVMSG me :still not shown");
  handleReceived(t, ":ann PRIVMSG #pc :shown");
  handleReceived(t, ":Robert QUIT :bye");
  EXPECT_EQ(t.s.ignoredNickname, "");
  handleReceived(t, ":robert PRIVMSG #pc :back again");
  t.expectRow(1, "*** bob has changed nickname to robert");
  t.expectRow(2, "<#pc:ann> shown");
  t.expectRow(3, "*** Robert signed off.");
  t.expectRow(4, "<#pc:robert> back again");
  t.expectRow(5, "");
}

// The counterpart of the test above: a QUIT or NICK must touch the ignored name only when its
// sender is the ignored one.
TEST(EventDisplay, SignOffOfSomeoneElseKeepsIgnoring) {
  Scenario t;
  startChatSession(t);
  t.s.ignoredNickname = "bob";
  handleReceived(t, ":ann QUIT :bye");
  handleReceived(t, ":ann NICK anna");
  EXPECT_EQ(t.s.ignoredNickname, "bob");
  t.expectRow(1, "*** ann signed off.");
  t.expectRow(2, "*** ann has changed nickname to anna");
}

// Uses startSession alone, so the join itself has to set the current channel. The sender ME also
// shows that the own nickname is recognised across letter case, while the message keeps the
// spelling received.
TEST(EventDisplay, OwnJoinTakesASlotAndRedrawsTheStatusLineFirst) {
  Scenario t;
  t.startSession();
  EXPECT_EQ(handleReceived(t, ":ME JOIN #new"), RunEnd::Returned);
  EXPECT_EQ(t.s.currentChannel, "#new");
  EXPECT_TRUE(t.s.namesEndSuppression);
  // The blank after the name is part of the search, so a longer name that merely begins with #new
  // would not pass.
  EXPECT_NE(t.rowText(24).find("Chn: #new "), std::string::npos) << t.rowText(24);
  t.expectRow(1, "*** ME has joined Channel #new");
  // The names list that follows the join ends without its end line.
  handleReceived(t, ":srv 366 me #new :End of NAMES");
  EXPECT_FALSE(t.s.namesEndSuppression);
  t.expectRow(2, "");
}

// The joins fill slot 0 with #a and slot 1 with #b, and the later one becomes current. Parting #b
// empties slot 1 and makes #a current again, which must also reach the status line.
TEST(EventDisplay, OwnPartOfTheCurrentChannelShowsTheNextJoinedOne) {
  Scenario t;
  t.startSession();
  handleReceived(t, ":me JOIN #a");
  handleReceived(t, ":me JOIN #b");
  ASSERT_EQ(t.s.currentChannel, "#b");
  EXPECT_EQ(t.s.channels.slots[0], "#a");
  handleReceived(t, ":me PART #b");
  EXPECT_EQ(t.s.currentChannel, "#a");
  EXPECT_EQ(t.s.channels.slots[1], "");
  EXPECT_NE(t.rowText(24).find("Chn: #a "), std::string::npos) << t.rowText(24);
  // Row 3, because the two joins printed on rows 1 and 2.
  t.expectRow(3, "*** me has left Channel #b");
}

TEST(EventDisplay, OthersJoiningAndLeavingLeaveSlotsAndStatusLineAlone) {
  Scenario t;
  startChatSession(t);
  // startChatSession assigns the channel without redrawing, so the whole row is kept here and
  // compared later instead of being searched for a channel name.
  const std::string statusBefore = t.rowText(24);
  handleReceived(t, ":bob JOIN #x");
  handleReceived(t, ":bob PART #pc");
  EXPECT_EQ(t.s.currentChannel, "#pc");
  // The slot is empty because startChatSession sets the current channel directly and not through a
  // join.
  EXPECT_EQ(t.s.channels.slots[0], "");
  EXPECT_FALSE(t.s.namesEndSuppression);
  EXPECT_EQ(t.rowText(24), statusBefore);
  t.expectRow(1, "*** bob has joined Channel #x");
  t.expectRow(2, "*** bob has left Channel #pc");
}

TEST(EventDisplay, NicknameChangePrintsItsOwnLineWithoutMarks) {
  Scenario t;
  startChatSession(t);
  // The fixed words before the new name take 31 characters, so with 70 more the message is 101
  // long: 80 on row 1 and 21 on row 2.
  const std::string longName(70, 'n');
  const std::string received = ":me NICK " + longName + "\r";
  // Calls the handler directly, since handleReceived would set savedRow itself and hide whether
  // the handler does. Two rows of text must leave it at 3.
  EXPECT_EQ(t.run([&] { handleServerLine(t.s, received); }), RunEnd::Returned);
  const std::string shown = "*** me has changed nickname to " + longName;
  t.expectRow(1, shown.substr(0, 80));
  t.expectRow(2, shown.substr(80));
  EXPECT_EQ(t.s.savedRow, 3);
  // Even a NICK line sent under the own name changes neither the session's nickname nor the status
  // line.
  EXPECT_EQ(t.s.nickname, "me");
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
}

}  // namespace
}  // namespace yarnwick::testing
