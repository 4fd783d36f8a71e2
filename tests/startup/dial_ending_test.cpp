// The ways out of the dial: the user leaving it, each fatal end with its
// status, and received texts far longer than anything the searches need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "session/exit_status.h"
#include "startup/connection_test_support.h"

namespace yarnwick::testing {
namespace {

const std::string kAbandoned = "*** Dial abandoned: Aborting.";
const std::string kCtrlC = "\x03";

struct LeaveCase {
  std::string name;
  std::vector<Arrival> arrivals;
  std::vector<std::string> keys;  // pressed one after another from 5 s on
  double keyAt;                   // when the key that leaves is pressed
};

TEST(LeavingTheDial, CtrlCOrAltQEndsItWhereverItWaits) {
  // A line that never stops sending: a byte every 10 ms for a minute.
  std::vector<Arrival> endless;
  for (int i = 0; i < 6000; ++i) endless.push_back({"x", 1.0 + i * 0.01});
  const std::vector<LeaveCase> cases = {
      {"Ctrl-C while no byte comes", {}, {kCtrlC}, 5.0},
      {"Alt-Q while no byte comes", {}, {extendedKey(scan::kAltQ)}, 5.0},
      {"Ctrl-C after other keys, which are dropped", {}, {"a", "\r", "\x1b", kCtrlC}, 8.0},
      {"Ctrl-C while the line keeps sending", endless, {kCtrlC}, 5.0},
      {"Ctrl-C in the middle of a CONNECT line", {{"CONNECT 24", 1.0}}, {kCtrlC}, 5.0},
      {"Ctrl-C while the telnet request waits", {{"Which Host?", 1.0}}, {kCtrlC}, 5.0},
  };
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    prepareDialling(t, c.arrivals);
    double at = c.keyAt - static_cast<double>(c.keys.size() - 1);
    for (const std::string& key : c.keys) {
      if (key.size() == 2 && key[0] == '\0') {
        t.pressKey(key[1], at);
      } else {
        t.typeKeys(key, at);
      }
      at += 1.0;
    }
    EXPECT_EQ(connect(t), RunEnd::ProgramEnd) << t.diagnostics();
    t.expectRow(1, kAbandoned, 0);
    EXPECT_EQ(t.exitStatus, exitCode(ExitStatus::DialAbandoned));
    EXPECT_GE(t.clock.now, c.keyAt);
    EXPECT_LT(t.clock.now, c.keyAt + 0.2);  // at once, not at the next limit
    EXPECT_TRUE(t.keyboard.empty());
  }
}

TEST(LeavingTheDial, EachFatalEndHasItsStatus) {
  struct Case {
    std::string name;
    std::vector<Arrival> arrivals;
    std::string message;
    ExitStatus status;
  };
  const std::vector<Case> cases = {
      {"no modem answers",
       {},
       "*** Unusable connection: Aborting.",
       ExitStatus::UnusableConnection},
      {"the node is busy",
       {{"BUSY\r\n", 1.0}},
       "*** Tolva node is BUSY: Aborting.",
       ExitStatus::NodeBusy},
      {"the server does not answer",
       {{"Which Host?", 1.0}},
       "*** Unable to connect to server: Aborting.",
       ExitStatus::NoServer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    prepareDialling(t, c.arrivals);
    EXPECT_EQ(connect(t), RunEnd::ProgramEnd);
    t.expectRow(1, c.message, 0);
    EXPECT_EQ(t.exitStatus, exitCode(c.status));
  }
}

// A port that did not open ends the dial at once, and says why in words
// below the fatal message, since "*** Error: #64" alone tells nothing.
TEST(LeavingTheDial, APortThatDidNotOpenIsExplained) {
  struct Case {
    std::string port;  // line 5 of ircrc
    int errorNumber;
    std::string reason;
    std::string secondRow;  // page 0
  };
  const std::vector<Case> cases = {
      {"1", 64, "speed 2401 is not one", "*** COM1 did not open: speed 2401 is not one"},
      {"3", 68, "there is no port COM3", "*** COM3 did not open: there is no port COM3"},
      {"1", 68, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    Scenario t;
    prepareDialling(t, {});
    t.s.rc.portNumber = c.port;
    t.serial.failOpen(c.errorNumber, c.reason);
    EXPECT_EQ(t.run([&] { t.s.platform.serial.open("COM1: 2400,E,7,1"); }), RunEnd::Returned);
    t.expectRow(1, "*** Error: #" + std::to_string(c.errorNumber));
    EXPECT_EQ(connect(t), RunEnd::ProgramEnd);
    EXPECT_LT(t.clock.now, 1.0);
    t.expectRow(1, "*** Unusable connection: Aborting.", 0);
    t.expectRow(2, c.secondRow, 0);
    EXPECT_EQ(t.exitStatus, exitCode(ExitStatus::UnusableConnection));
  }
}

// Texts far past the longest text are cut at the front; the words searched
// for are found at their end all the same.
TEST(LeavingTheDial, LongTextsStillFindTheirWords) {
  const std::string noise(1000, 'x');
  Scenario t;
  std::vector<Arrival> arrivals;
  for (int i = 0; i < 100; ++i) arrivals.push_back({noise, 1.0 + i * 0.01});
  arrivals.push_back({"CONNECT " + std::string(40000, '9') + "\r\n", 3.0});
  for (int i = 0; i < 100; ++i) arrivals.push_back({noise, 4.0 + i * 0.01});
  arrivals.push_back({"Which Host?", 6.0});
  for (int i = 0; i < 100; ++i) arrivals.push_back({noise, 7.0 + i * 0.01});
  arrivals.push_back({"connect", 9.0});
  prepareDialling(t, arrivals);
  EXPECT_EQ(connect(t), RunEnd::ScriptExhausted) << t.diagnostics();
  EXPECT_TRUE(t.s.mainLoopStarted);
  EXPECT_NE(t.sentSoFar().find("nick "), std::string::npos);
}

// The text is cut while a word is arriving: the part already there stays.
TEST(LeavingTheDial, AWordArrivingAcrossACutIsFound) {
  for (std::size_t before : {32760u, 32766u, 32767u}) {
    SCOPED_TRACE(before);
    Scenario t;
    prepareDialling(t, {{std::string(before, 'x'), 1.0}, {"Which Host?", 2.0}, {"connect", 3.0}});
    EXPECT_EQ(connect(t), RunEnd::ScriptExhausted) << t.diagnostics();
    EXPECT_TRUE(t.s.mainLoopStarted);
  }
}

}  // namespace
}  // namespace yarnwick::testing
