// The conversation as the user reads it: each received line, the session
// values it meets, what it shows and what it changes. Nickname me, previous
// nickname old, current channel #pc, nobody ignored unless a row says so.
#include "server_test_support.h"

namespace yarnwick::testing {
namespace {

// Fills a three-character channel name such as "#pc" up to the column of 18. It must stand above
// kExamples, because objects in one source file are initialised from top to bottom and the table
// uses its value.
const std::string k15(15, ' ');

// The defaults describe a line that changes nothing, so a row names only what differs. The fields
// are filled by position: a row that sets a late one has to spell out those before it, as the 433
// row does to reach the nickname.
struct Example {
  std::string received;
  std::string shown;  // row 1, trailing blanks aside; "" for nothing
  // Session values before the line.
  bool namesFlagBefore = false;
  // Side effects.
  std::string channelAfter = "#pc";
  // The rows write 0 and 1 for the two flags; list initialisation accepts these constants for
  // bool.
  bool namesFlagAfter = false;
  // The 433 row expects "old" here, the previous nickname that the test sets before the line.
  std::string nicknameAfter = "me";
  // No row sets this, so each example also checks that showing a line sends nothing back.
  std::string sent = "";
};

// The 366 line appears twice with the same text: with the flag clear it is shown, with the flag
// set it is hidden and the flag is cleared. The 332 row names #x in the line but shows #pc,
// because the message uses the session's current channel. In the 322 rows a channel given as * is
// shown as "*pvt", filled with 14 blanks to the same 18 columns.
const Example kExamples[] = {
    // Named events and echoes.
    {":bob JOIN #pc", "*** bob has joined Channel #pc"},
    {":bob PRIVMSG #pc :hello there", "<#pc:bob> hello there"},
    {":bob PRIVMSG me :psst", "*bob* psst"},
    {":bob PART #pc", "*** bob has left Channel #pc"},
    {":bob NICK robert", "*** bob has changed nickname to robert"},
    {":bob QUIT :gone", "*** bob signed off."},
    {":bob TOPIC #pc :new topic", "*** Topic changed to new topic by bob"},
    {":bob INVITE me #pc", "*** bob has invited you to Channel #pc"},
    {":bob MODE #pc +o ann", "*** Channel mode changed to +o ann by bob"},
    {":srv NOTICE me :hi", "srv hi"},
    {"privmsg #pc hello", ">> hello"},
    {"privmsg bob hello", "*bob* hello"},
    {"NAMREPLY = #pc :me bob", "#pc" + k15 + ":me bob"},
    {":me JOIN #new", "*** me has joined Channel #new", 0, "#new", 1},
    // Numeric replies.
    {":srv 433 me bob :Nickname is already in use", "*** That nickname is already in use.", 0,
     "#pc", 0, "old"},
    {":srv 401 me bob :No such nick", "*** No such name in use."},
    {":srv 321 me Channel :Users Name", "Channel           Users  Topic"},
    {":srv 322 me #pc 5 :chat here", "#pc" + k15 + "5      chat here"},
    {":srv 322 me * 3 :x", "*pvt" + std::string(14, ' ') + "3      x"},
    {":srv 311 me bob bu pc7 * :Bob Smith", "*** bob is Bob Smith (bu@pc7) on Channel *"},
    {":srv 312 me hub2 :Some server", "*** Using Server hub2 (Some server)"},
    {":srv 313 me bob :is an operator", "*** bob is a network operator."},
    {":srv 301 me bob :at lunch", "*** bob is away: at lunch"},
    {":srv 317 me bob 42 :seconds idle", "*** Last command received at bob 42"},
    {":srv 314 me bob bu pc7 * :Bob Smith", "*** bob was Bob Smith"},
    {":srv 332 me #x :news", "*** Channel #pc /TOPIC is news", 0, "#pc", 1},
    {":srv 324 me #pc +nt", "*** Channel #pc mode is +nt"},
    {":srv 341 me bob #pc", "*** You have invited bob to Channel #pc"},
    {":srv 391 me srv :Tuesday 12:30", "Tuesday 12:30"},
    {":srv 366 me #pc :End of NAMES", "*** End of /NAMES List"},
    {":srv 366 me #pc :End of NAMES", "", 1, "#pc", 0},
    // The fixed messages.
    {":srv 481 me :Permission Denied", "*** You are not the channel operator."},
    {":srv 473 me #pc :Cannot join channel", "*** You must be invited to that channel."},
    {":srv 441 me bob #pc :not on channel", "*** You have not joined a channel."},
    {":srv 421 me FOO :Unknown command", ""},
    {":srv 412 me :No text to send", "*** There is no text to send."},
    {":srv 411 me :No recipient given", "*** There was no recipient given."},
    {":srv 406 me bob :There was no such nickname", "*** There was no such nickname"},
    {":srv 404 me #pc :Cannot send to channel",
     "*** That channel does not allow private messages."},
    {":srv 403 me #zz :No such channel", "*** Invalid channel name."},
    {":srv 365 me * :End of /LINKS list", "*** End of /LINKS List"},
    {":srv 323 me :End of /LIST", "*** End of /LIST"},
    {":srv 315 me #pc :End of /WHO list", "*** End of /WHO List"},
};

// Each example gets its own scenario, so a flag, channel or nickname changed by one row cannot
// affect the next.
TEST(WorkedExamples, ShownTextAndSideEffects) {
  for (const Example& e : kExamples) {
    SCOPED_TRACE(e.received);
    Scenario t;
    startChatSession(t);
    t.s.previousNickname = "old";
    // Set before the line is handled, since only a 366 line that meets the flag already set is
    // hidden.
    t.s.namesEndSuppression = e.namesFlagBefore;
    EXPECT_EQ(handleReceived(t, e.received), RunEnd::Returned);
    t.expectRow(1, e.shown);
    // Each worked example takes one row at most, so the row below must stay empty.
    t.expectRow(2, "");
    // All session values are compared for each row, not just the one the line is about, so an
    // unwanted side effect fails the test too.
    EXPECT_EQ(t.s.currentChannel, e.channelAfter);
    EXPECT_EQ(t.s.namesEndSuppression, e.namesFlagAfter);
    EXPECT_EQ(t.s.nickname, e.nicknameAfter);
    EXPECT_EQ(t.s.ignoredNickname, "");
    t.expectSent(e.sent);
  }
}

}  // namespace
}  // namespace yarnwick::testing
