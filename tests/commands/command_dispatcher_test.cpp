/*
 * Plays typed command lines through dispatch on a fresh Scenario and checks the bytes sent, the
 * session values and how the run ended. The table kCases holds input and expected result side by
 * side and one loop plays it; the tests after it look at the screen instead. valuesOf gathers the
 * session fields and the shell commands run into one Values, so that a single comparison also
 * catches a field the command should have left alone. The defaults of Values must therefore match
 * the state the loop sets up before it dispatches.
 */
#include "commands/command_dispatcher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "commands/command_test_support.h"
#include "session/identity.h"

namespace yarnwick::testing {
namespace {

// The session values a command may change, as they stand after its lines.
struct Values {
  // The defaults describe a session that no command has touched, so a row names just the fields
  // that change: {.awayFlag = true} still demands nickname "me", channel "#pc" and saved row 7.
  std::string nickname = "me";
  std::string previousNickname{};
  std::string currentChannel = "#pc";
  std::string privatePartner{};
  std::string ignoredNickname{};
  bool awayFlag = false;
  bool recordingFlag = false;
  // Any row but 1 would do: /clear, /list and /names set 1, and a start value of 1 would hide
  // whether they did.
  int savedRow = 7;
  std::vector<std::string> commandsRun{};
  bool operator==(const Values&) const = default;
};

// GoogleTest finds this function through the namespace of Values, so the two must stay together;
// without it a failed comparison would not print the fields by name.
void PrintTo(const Values& v, std::ostream* out) {
  *out << "{nick '" << v.nickname << "', previous '" << v.previousNickname << "', channel '"
       << v.currentChannel << "', partner '" << v.privatePartner << "', ignored '"
       << v.ignoredNickname << "', away " << v.awayFlag << ", recording " << v.recordingFlag
       << ", saved row " << v.savedRow << ", commands run " << v.commandsRun.size() << "}";
}

// The values are matched to the fields by position. The first five are all strings, so a changed
// order in Values would still compile and compare the wrong ones.
Values valuesOf(const Scenario& t) {
  return {t.s.nickname,       t.s.previousNickname, t.s.currentChannel,
          t.s.privatePartner, t.s.ignoredNickname,  t.s.awayFlag,
          t.s.recordingFlag,  t.s.savedRow,         t.system.commandsRun};
}

struct Case {
  std::vector<std::string> lines;  // dispatched one after the other
  std::string sent;                // every byte on the serial line
  // Left out, it means that nothing changed. The quit rows write it as {} because the fields are
  // given by position and end comes last.
  Values after{};
  bool recognised = true;  // of the last line
  RunEnd end = RunEnd::Returned;
};

// Every form of every command, and the edge cases of splitting and sending.
const std::vector<Case> kCases = {
    {{"/a gone"}, "away gone\r", {.awayFlag = true}},
    {{"/away gone to lunch"}, "away gone to lunch\r", {.awayFlag = true}},
    {{"/away gone", "/away"}, "away gone\raway \r"},
    {{"/c"}, "", {.savedRow = 1}},
    {{"/clear"}, "", {.savedRow = 1}},
    {{"/CLEAR"}, "", {.savedRow = 1}},
    {{"/exec date"}, kPong + kPong, {.commandsRun = {" date"}}},
    {{"/exec"}, kPong + kPong, {.commandsRun = {" "}}},
    {{"/f"}, "who *\r"},
    {{"/finger bob"}, "who bob*\r"},
    {{"/h"}, kPong + kPong},
    {{"/help join"}, kPong + kPong},
    {{"/ignore bob"}, "", {.ignoredNickname = "bob"}},
    {{"/ignore bob", "/ignore"}, ""},
    {{"/invite bob #pc"}, "invite bob #pc\r"},
    {{"/j #dos"}, "JOIN #dos\r"},
    {{"/join #dos"}, "JOIN #dos\r"},
    {{"/channel #dos"}, "JOIN #dos\r"},
    {{"/JOIN #Dos"}, "JOIN #Dos\r"},
    {{"/join"}, "JOIN \r"},
    {{"/join    #dos   "}, "JOIN #dos\r"},
    {{"/k #pc bob"}, "kick #pc bob\r"},
    {{"/kick #pc bob :out"}, "kick #pc bob :out\r"},
    {{"/l"}, "list\r", {.savedRow = 1}},
    {{"/list *.fi"}, "list\r", {.savedRow = 1}},
    {{"/log"}, "", {.recordingFlag = true}},
    {{"/log on", "/log off"}, "", {.recordingFlag = false}},
    {{"/log x", "/away"}, "away \r", {.recordingFlag = true}},
    {{"/lu"}, "lusers\r"},
    {{"/lusers irc.tolva.net"}, "lusers\r"},
    {{"/mo #pc +t"}, "mode #pc +t\r"},
    {{"/mode me +i"}, "mode me +i\r"},
    {{"/m bob hi"}, "privmsg bob hi\r\n"},
    {{"/msg bob hi there  "}, "privmsg bob hi there  \r\n"},
    {{"/msg bob  indented"}, "privmsg bob  indented\r\n"},
    {{"/msg  bob hi"}, "privmsg  bob hi\r\n"},
    {{"/msg bob"}, ""},
    {{"/msg"}, ""},
    {{"/n #dos"}, "names #dos\r", {.savedRow = 1}},
    {{"/names *"}, "names #pc\r", {.savedRow = 1}},
    {{"/names"}, "names \r", {.savedRow = 1}},
    {{"/nick Alice"}, "nick Alice\r", {.nickname = "Alice", .previousNickname = "me"}},
    {{"/nick"}, "nick \r", {.nickname = "", .previousNickname = "me"}},
    {{"/nick al", "/nick bo"}, "nick al\rnick bo\r", {.nickname = "bo", .previousNickname = "al"}},
    {{"/go"}, "PART #pc\r"},
    {{"/part"}, "PART #pc\r"},
    {{"/leave"}, "PART #pc\r"},
    {{"/part #other"}, "PART #other\r"},
    {{"/part "}, "PART \r"},
    {{"/q bob"}, "", {.privatePartner = "bob"}},
    {{"/query bob"}, "", {.privatePartner = "bob"}},
    {{"/query bob", "/query"}, ""},
    {{"/bye"}, "quit\r", {}, true, RunEnd::ProgramEnd},
    {{"/exit"}, "quit\r", {}, true, RunEnd::ProgramEnd},
    {{"/quit"}, "quit\r", {}, true, RunEnd::ProgramEnd},
    {{"/signoff see you"}, "quit\r", {}, true, RunEnd::ProgramEnd},
    {{"/do privmsg #pc :raw"}, "privmsg #pc :raw\r"},
    {{"/quote"}, "\r"},
    {{"/time"}, "time \r"},
    {{"/date irc.tolva.net"}, "time irc.tolva.net\r"},
    {{"/topic #pc new topic"}, "topic #pc new topic\r"},
    {{"/wallops hello all"}, "wallops hello all\r"},
    {{"/w #dos"}, "who #dos\r"},
    {{"/who  *  "}, "who #pc\r"},
    {{"/who"}, "who \r"},
    {{"/wi bob"}, "whois bob\r"},
    {{"/whois bob"}, "whois bob\r"},
    {{"/ww bob"}, "whowas bob\r"},
    {{"/whowas bob"}, "whowas bob\r"},
    {{"/"}, "", {}, false},
    {{"/xyz a b"}, "", {}, false},
    {{"/joinx #pc"}, "", {}, false},
    {{"/join\t#pc"}, "", {}, false},
    {{"/ join #pc"}, "", {}, false},
};

// The brackets keep trailing blanks visible in a failure: "/part " gives "[/part ]", "/part" gives
// "[/part]".
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += "[" + line + "]";
  return text;
}

TEST(CommandDispatcher, EveryFormOfEveryCommand) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(joined(c.lines));
    Scenario t;
    t.startSession();
    t.s.currentChannel = "#pc";
    t.s.savedRow = 7;
    std::filesystem::create_directories(t.directory() / "logs");
    // An empty topic is enough for /h: the viewer still shows its end message and waits there for
    // a key.
    t.writeFile("help/topics.hlp", "");
    t.writeFile("help/join.hlp", "Joining a channel\r\n");
    t.typeKeys("x");  // for the waits of the help viewer and the shell escape

    // Both live outside the loop, so that after it they hold the result of the last line.
    RunEnd end = RunEnd::Returned;
    std::string line;
    for (const std::string& typed : c.lines) {
      // A copy that is not const selects the dispatch overload that empties a recognised line;
      // passing typed itself would select the other one, and the emptying would be lost.
      line = typed;
      end = dispatch(t, line);
      // Compares addresses, not text, so a row may hold the same line twice.
      if (&typed != &c.lines.back()) {
        ASSERT_EQ(end, RunEnd::Returned);
        EXPECT_EQ(line, "");
      }
    }
    EXPECT_EQ(end, c.end);
    // dispatch clears the line once dispatchCommand has returned, so after a program end its
    // content says nothing and is not checked.
    if (end == RunEnd::Returned) {
      EXPECT_EQ(line, c.recognised ? "" : c.lines.back());
    }
    t.expectSent(c.sent);
    EXPECT_EQ(valuesOf(t), c.after);
  }
}

TEST(CommandDispatcher, NickAndQueryRedrawTheStatusLine) {
  Scenario t;
  t.startSession();
  ASSERT_EQ(dispatch(t, "/nick Alice"), RunEnd::Returned);
  // The label takes 11 columns and the field 9, backslashes included: "Alice" and four blanks.
  EXPECT_EQ(t.rowText(24).substr(0, 20), " Yarnwick: Alice    ");
  ASSERT_EQ(dispatch(t, "/query bob"), RunEnd::Returned);
  // Offset 47 is the 20 columns of the nickname part, 8 for the separator and "Chn: ", 16 for the
  // channel field and 3 for the next separator.
  EXPECT_EQ(t.rowText(24).substr(47, 14), "Que: bob      ");
  t.expectRow(25, "+");
}

// /clear, /list and /names wipe rows 1 to 23 and leave the status line.
TEST(CommandDispatcher, ClearingCommandsEmptyTheScrollingArea) {
  for (const std::string typed : {"/clear", "/list", "/names #pc"}) {
    SCOPED_TRACE(typed);
    Scenario t;
    t.startSession();
    // More lines than the area has rows, so it has scrolled and the cursor is far from row 1 when
    // the command comes.
    for (int i = 1; i <= 30; ++i) t.console.print("chatter " + std::to_string(i), true);
    t.s.savedRow = t.console.cursorRow();
    ASSERT_EQ(dispatch(t, typed), RunEnd::Returned);
    for (int row = 1; row <= 23; ++row) t.expectRow(row, "");
    EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
    EXPECT_EQ(t.console.cursorRow(), 1);
    EXPECT_EQ(t.s.savedRow, 1);
    // Shows that output really goes on at the top, not just that the saved row says so.
    t.console.print("next line", true);
    t.expectRow(1, "next line");
  }
}

TEST(CommandDispatcher, QuitShowsTheClosingScreen) {
  Scenario t;
  t.startSession();
  t.console.print("conversation", true);
  ASSERT_EQ(dispatch(t, "/QUIT"), RunEnd::ProgramEnd);
  t.expectSent("quit\r");
  EXPECT_EQ(t.console.activePage(), 0);
  EXPECT_EQ(t.console.shownPage(), 0);
  t.expectRow(1, "IBM Yarnwick \xFE\xFE Tolva 910621", 0);
  t.expectRow(2, std::string(kNoticeText), 0);
  for (int row = 3; row <= 24; ++row) t.expectRow(row, "", 0);
  EXPECT_EQ(t.console.cursorRow(0), 22);
  EXPECT_EQ(t.console.cursorColumn(0), 1);
  // Read without a page number, the row is that of the session page: the closing screen was drawn
  // on page 0 and left the conversation in place.
  t.expectRow(1, "conversation");
}

}  // namespace
}  // namespace yarnwick::testing
