/*
 * Plays a scripted terminal server against the dialling dialogue and checks what is sent, what is
 * shown and how the run ends. The script sends the dial line, waits for "Which Host?", sends the
 * telnet line, waits for "connect" and then registers. The connect helper runs the main loop
 * straight after the script, so a successful case ends with ScriptExhausted, while a fatal one
 * ends with ProgramEnd and a message on page 0. Each case needs its own Scenario, with
 * prepareDialling called before connect because arrivals are scheduled in advance.
 */
#include "startup/connection_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/connection_test_support.h"

namespace yarnwick::testing {
namespace {

const std::string kBurst = "\r\r\r\r\r";
const std::string kDialLine = "ATDT5551234\r";
// The host follows "telnet" with no space added: a space has to come from the configured host
// itself, as with " irc.tolva.net" in a case further down.
const std::string kTelnetLine = "telnetirc.tolva.net 6667\r";
// "joe" and "Joe Smith" are set by prepareDialling, which leaves the nickname "me" and the server
// host as Scenario has them.
const std::string kRegistration = "user joe 1 1 Joe Smith\rnick me\r";

TEST(ConnectionScript, AStraightConnectionSendsItsLinesInOrderAndEntersTheSession) {
  Scenario t;
  prepareDialling(t, {{"ATDT5551234\r\r\nCONNECT 9600\r\n", 2.0},
                      {"\r\nTolva terminal server\r\n", 3.0},
                      {"Which Host? ", 4.0},
                      {"Trying...connect", 5.0}});
  // The main loop runs once registration is sent and idles when the script ends.
  EXPECT_EQ(connect(t), RunEnd::ScriptExhausted);
  // One burst for the s of "server", one for the s of "Host".
  t.expectSent(kDialLine + kBurst + kBurst + kTelnetLine + kRegistration);
  EXPECT_TRUE(t.s.mainLoopStarted);
  // The dialling messages are cleared; the status line and prompt are drawn.
  for (int row = 1; row <= 23; ++row) t.expectRow(row, "");
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
  EXPECT_EQ(t.console.cell(1, 24, 1).attribute, 0x70);
  t.expectRow(25, "+");
  EXPECT_EQ(t.console.windowTop(), 1);
  // The window stops at row 23, which keeps the status line on row 24 and the prompt on row 25 out
  // of the scrolling.
  EXPECT_EQ(t.console.windowBottom(), 23);
  EXPECT_EQ(t.console.cursorRow(), 1);
  EXPECT_EQ(t.console.cursorColumn(), 1);
  EXPECT_EQ(t.s.savedRow, 1);
}

TEST(ConnectionScript, DialLineTelnetLineAndRegistrationAreBuiltFromTheConfiguration) {
  struct Case {
    std::string dial, phone, host, user, fullName, nickname;
    std::string wire;  // everything sent
  };
  const std::vector<Case> cases = {
      {"ATDT", "5551234", "irc.tolva.net", "joe", "Joe Smith", "me",
       "ATDT5551234\rtelnetirc.tolva.net 6667\ruser joe 1 1 Joe Smith\rnick me\r"},
      // An empty dial command: the phone number alone.
      {"", "5551234", " irc.tolva.net", "kim", "K", "Kim",
       "5551234\rtelnet irc.tolva.net 6667\ruser kim 1 1 K\rnick Kim\r"},
      {"ATDT ", "9,5551234", "", "", "", "JOE SMITH",
       "ATDT 9,5551234\rtelnet 6667\ruser  1 1 \rnick JOE SMITH\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wire);
    Scenario t;
    prepareDialling(t, {{"Which Host?", 1.0}, {"connect", 2.0}});
    // These have to follow prepareDialling, which would overwrite the dial command, phone number
    // and names.
    t.s.rc.dialCommand = c.dial;
    t.s.rc.phoneNumber = c.phone;
    t.s.rc.serverHost = c.host;
    t.s.rc.userName = c.user;
    t.s.rc.fullName = c.fullName;
    t.s.nickname = c.nickname;
    EXPECT_EQ(connect(t), RunEnd::ScriptExhausted);
    // "Which Host?" holds a lower-case s, answered with a burst.
    std::string wire = c.wire;
    // The burst belongs right after the dial line. With "ATDT5551234\r" the first carriage return
    // is at index 11, so the burst goes in at 12, ahead of "telnet".
    wire.insert(wire.find('\r') + 1, kBurst);
    t.expectSent(wire);
  }
}

TEST(ConnectionScript, OnlyTheDialingAndConnectLinesAreShown) {
  Scenario t;
  prepareDialling(
      t,
      {{"ATDT5551234\r\r\nCONNECT 9600\r\n", 2.0}, {"Tolva\r\nlogin: ", 3.0}, {"BUSY\r\n", 4.0}});
  EXPECT_EQ(connect(t), RunEnd::ProgramEnd);
  t.expectRow(1, "Dialing 5551234");
  t.expectRow(2, "CONNECT 9600");
  t.expectRow(3, "");
  // The page is named because page 0 is the active one after a fatal end; the session page keeps
  // its own cursor, below the two lines shown.
  EXPECT_EQ(t.console.cursorRow(1), 3);
  t.expectRow(1, "*** Tolva node is BUSY: Aborting.", 0);
  EXPECT_EQ(t.console.activePage(), 0);
  EXPECT_EQ(t.console.shownPage(), 0);
}

TEST(ConnectionScript, BusyEndsTheDialStageWhereverTheModemSaysIt) {
  struct Case {
    std::string name;
    std::vector<Arrival> arrivals;
    RunEnd end;
    // Compared only when the program ends, since reaching the main loop clears the dialling
    // messages.
    std::string row2;  // what the session page shows under "Dialing ..."
  };
  // BUSY counts only until the host question is found. Up to then it may be split over reads or
  // follow a complete CONNECT line; afterwards the same word is passed over and registration goes
  // ahead.
  const std::vector<Case> cases = {
      {"busy at once", {{"BUSY\r\n", 1.0}}, RunEnd::ProgramEnd, ""},
      {"busy over two reads", {{"BU", 1.0}, {"SY", 2.0}}, RunEnd::ProgramEnd, ""},
      {"busy after a connect line",
       {{"CONNECT 2400\r", 1.0}, {"\nBUSY", 2.0}},
       RunEnd::ProgramEnd,
       "CONNECT 2400"},
      // The CONNECT line is read up to its carriage return before BUSY is looked for.
      {"busy inside the connect line",
       {{"CONNECT BUSY\r", 1.0}, {"Which Host?connect", 2.0}},
       RunEnd::ScriptExhausted,
       ""},
      {"busy once the host was asked for",
       {{"Which Host?", 1.0}, {"BUSY connect", 2.0}},
       RunEnd::ScriptExhausted,
       ""},
      {"letter case counts", {{"Busy\r\nWhich Host?connect", 1.0}}, RunEnd::ScriptExhausted, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    prepareDialling(t, c.arrivals);
    EXPECT_EQ(connect(t), c.end);
    if (c.end == RunEnd::ProgramEnd) {
      t.expectRow(1, "*** Tolva node is BUSY: Aborting.", 0);
      t.expectRow(1, "Dialing 5551234");
      t.expectRow(2, c.row2);
    } else {
      EXPECT_NE(t.sentSoFar().find("nick me\r"), std::string::npos) << t.diagnostics();
    }
  }
}

TEST(ConnectionScript, TheConnectLineIsShownFromConnectToItsCarriageReturn) {
  struct Case {
    std::vector<Arrival> arrivals;
    std::string shown;
  };
  // The shown text starts at the first CONNECT, so the x before it is dropped and a second CONNECT
  // stays in the line. Pieces arriving at 1, 2 and 3 seconds are joined until the carriage return
  // comes.
  const std::vector<Case> cases = {
      {{{"ATDT5551234\r\r\nCONNECT 9600\r\n", 1.0}}, "CONNECT 9600"},
      {{{"CONNECT", 1.0}, {" 24", 2.0}, {"00\r", 3.0}}, "CONNECT 2400"},
      {{{"xCONNECT\r", 1.0}}, "CONNECT"},
      {{{"CONNECT 1200 CONNECT\r", 1.0}}, "CONNECT 1200 CONNECT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Scenario t;
    prepareDialling(t, c.arrivals);
    t.receiveBytes("BUSY", 4.0);  // ends the script with the session page left as it was
    EXPECT_EQ(connect(t), RunEnd::ProgramEnd);
    t.expectRow(2, c.shown);
    t.expectRow(3, "");
  }
}

TEST(ConnectionScript, EachLowerCaseSBeforeTheHostQuestionIsAnsweredWithFiveCarriageReturns) {
  struct Case {
    std::string greeting;
    int bursts;
  };
  // Every occurrence counts, even within one read: "access" holds two and "server" one, which
  // makes three bursts. Capitals get no answer.
  const std::vector<Case> cases = {
      {"sss", 3}, {"SSS", 0}, {"Tolva access server\r\n", 3}, {"login:", 0}, {"s\r\ns", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.greeting);
    Scenario t;
    prepareDialling(t, {{c.greeting, 1.0}});
    EXPECT_EQ(connect(t), RunEnd::ProgramEnd);  // no host question: the dial limit ends it
    std::string bursts;
    for (int i = 0; i < c.bursts; ++i) bursts += kBurst;
    t.expectSent(kDialLine + bursts);
  }
}

TEST(ConnectionScript, TheHostQuestionIsFoundWhenSplitOverReads) {
  Scenario t;
  prepareDialling(t, {{"Which H", 1.0}, {"o", 2.0}, {"st?", 3.0}, {"connect", 4.0}});
  EXPECT_EQ(connect(t), RunEnd::ScriptExhausted);
  // The single s arrives with "st?", the piece that also completes the question, and its burst
  // still goes out before the telnet line.
  t.expectSent(kDialLine + kBurst + kTelnetLine + kRegistration);
}

struct LimitCase {
  std::string name;
  std::vector<Arrival> arrivals;
  std::string fatal;  // "" when registration is reached
  double endsAfter;   // the script's clock when it ended lies in (endsAfter, endsBy]
  double endsBy;
  int telnetLines;
};

TEST(ConnectionScript, DialAndHostTimeLimits) {
  const std::string unusable = "*** Unusable connection: Aborting.";
  const std::string noServer = "*** Unable to connect to server: Aborting.";
  // Two limits are at work: 45 seconds from the dial line to the host question, and 15 seconds
  // from each telnet line to "connect". A question at 1.0 therefore fails at 16.0, whatever else
  // arrives. "cleared" sends the telnet line again and restarts the 15 seconds: cleared at 10.0
  // moves the end to 25.0, so a connect at 24.0 is in time. Split over reads, it counts from its
  // last piece: 3.0 gives 18.0, and 17.5 still succeeds. The 0.2 second margin allows for the
  // script noticing the limit slightly late.
  const std::vector<LimitCase> cases = {
      {"no answer", {}, unusable, 45.0, 45.2, 0},
      {"an answer that is not searched for", {{"NO CARRIER\r\n", 3.0}}, unusable, 45.0, 45.2, 0},
      {"the dial limit counts from the dial line, not from CONNECT",
       {{"CONNECT 2400\r\n", 30.0}},
       unusable,
       45.0,
       45.2,
       0},
      {"a late byte does not start the dial limit anew", {{"x", 44.5}}, unusable, 45.0, 45.2, 0},
      {"a CONNECT line left without its carriage return",
       {{"CONNECT 2400", 10.0}},
       unusable,
       45.0,
       45.2,
       0},
      {"the host question just in time", {{"Which Host?", 44.5}, {"connect", 50.0}}, "", 0, 0, 1},
      {"the host question too late", {{"Which Host?", 45.5}}, unusable, 45.0, 45.2, 0},
      {"the dial limit is over once the host was asked for",
       {{"Which Host?", 40.0}, {"connect", 54.0}},
       "",
       0,
       0,
       1},
      {"no answer to the telnet request", {{"Which Host?", 1.0}}, noServer, 16.0, 16.2, 1},
      {"the host limit counts from the request, not from the last byte",
       {{"Which Host?", 1.0}, {"Trying\r\n", 10.0}, {"connect", 20.0}},
       noServer,
       16.0,
       16.2,
       1},
      {"connect within the host limit", {{"Which Host?", 1.0}, {"connect", 15.5}}, "", 0, 0, 1},
      {"the host stage looks for lower-case connect",
       {{"Which Host?", 1.0}, {"CONNECT\r\n", 2.0}},
       noServer,
       16.0,
       16.2,
       1},
      {"cleared: the request is sent again and its limit starts anew",
       {{"Which Host?", 1.0}, {"%Call cleared\r\n", 10.0}, {"connect", 24.0}},
       "",
       0,
       0,
       2},
      {"cleared twice",
       {{"Which Host?", 1.0}, {"cleared", 5.0}, {"cleared", 9.0}, {"connect", 12.0}},
       "",
       0,
       0,
       3},
      {"cleared and then silence",
       {{"Which Host?", 1.0}, {"cleared", 10.0}},
       noServer,
       25.0,
       25.2,
       2},
      {"cleared split over reads",
       {{"Which Host?", 1.0}, {"cle", 2.0}, {"ared", 3.0}, {"connect", 17.5}},
       "",
       0,
       0,
       2},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    prepareDialling(t, c.arrivals);
    const RunEnd end = connect(t);
    std::size_t telnetLines = 0;
    // Counts repeated requests too, so a case with two cleared calls expects three telnet lines.
    for (std::size_t at = t.sentSoFar().find(kTelnetLine); at != std::string::npos;
         at = t.sentSoFar().find(kTelnetLine, at + 1)) {
      ++telnetLines;
    }
    EXPECT_EQ(telnetLines, static_cast<std::size_t>(c.telnetLines)) << t.diagnostics();
    if (c.fatal.empty()) {
      EXPECT_EQ(end, RunEnd::ScriptExhausted);
      EXPECT_TRUE(t.s.mainLoopStarted);
      // Registration has to be the last thing sent, after however many telnet lines were needed.
      EXPECT_EQ(t.sentSoFar().substr(t.sentSoFar().size() - kRegistration.size()), kRegistration);
      // Successful cases carry 0 for both end times, so the clock checks below must not see them.
      continue;
    }
    EXPECT_EQ(end, RunEnd::ProgramEnd);
    t.expectRow(1, c.fatal, 0);
    EXPECT_EQ(t.console.shownPage(), 0);
    EXPECT_GT(t.clock.now, c.endsAfter);
    EXPECT_LE(t.clock.now, c.endsBy);
    // A fatal end must come before any part of the registration has gone out.
    EXPECT_EQ(t.sentSoFar().find("user "), std::string::npos);
  }
}

}  // namespace
}  // namespace yarnwick::testing
