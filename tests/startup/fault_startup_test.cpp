// Faults of the serial line while the connection is being made are handled
// as everywhere else and never cut start-up short: the dialogue goes on,
// registration is sent and the session page comes up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/error_handler.h"
#include "startup/connection_test_support.h"
#include "support/fault_after_reads.h"

namespace yarnwick::testing {
namespace {

struct StartupFaultCase {
  std::string name;
  int goodReads;    // reads that succeed before the one that fails
  int errorNumber;  // 69 or 57
};

// Bytes 0 to 15, 16 to 27, 28 to 46 (the line end after "connect" is the
// first server line), then the first line of the main loop.
const std::vector<Arrival> kDialogue = {{"\r\nCONNECT 2400\r\n", 1.0},
                                        {"Which Host? ", 2.0},
                                        {"Trying... connect\r\n", 3.0},
                                        {":irc.tolva.net 001 me :Welcome\r\n", 4.0}};

TEST(StartupFaults, LineFaultsDuringTheDialogueAreCarriedOn) {
  const std::vector<StartupFaultCase> cases = {
      // The overflow drops what waits: here the whole CONNECT line.
      {"overflow on the first byte", 0, error::kReceiveOverflow},
      {"line fault on the first byte", 0, error::kDeviceIoError},
      {"line fault inside the CONNECT line", 10, error::kDeviceIoError},
      {"line fault while the host question comes", 20, error::kDeviceIoError},
      {"line fault while the connection is reported", 35, error::kDeviceIoError},
      // The overflow drops the rest of the first server line; it stalls and
      // is given up.
      {"overflow while the first server line is read", 45, error::kReceiveOverflow},
      {"line fault while the first server line is read", 46, error::kDeviceIoError},
  };
  for (const StartupFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    prepareDialling(t, kDialogue);
    FaultyLineSession faulty(t, c.goodReads, c.errorNumber);
    SessionState& s = faulty.s;

    EXPECT_EQ(connect(t, s), RunEnd::ScriptExhausted);
    EXPECT_TRUE(s.mainLoopStarted);
    const std::string sent = t.sentSoFar();
    EXPECT_EQ(sent.substr(0, 12), "ATDT5551234\r");
    EXPECT_NE(sent.find("\r\r\r\r\rtelnetirc.tolva.net 6667\ruser joe 1 1 Joe Smith\rnick me\r"),
              std::string::npos)
        << sent;
    EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
    // The main loop reads and shows the server's line that follows.
    t.expectRow(1, ":irc.tolva.net 001 me :Welcome");
    t.expectRow(25, "+");
    EXPECT_EQ(t.console.windowBottom(), 23);
    EXPECT_EQ(s.errorTarget, ErrorTarget::ProgramWide);
    EXPECT_FALSE(s.handlingError);
  }
}

TEST(StartupFaults, AFirstLineThatLeavesTheCursorBelowTheScrollingAreaDoesNotStopStartUp) {
  // Until the status line is first drawn the window reaches row 24. A
  // nickname change records the cursor's row as where output continues; a
  // long one ends on row 24, where the status line goes.
  Scenario t;
  prepareDialling(t, {{"\r\nCONNECT 2400\r\nWhich Host? connect", 1.0}});
  t.receive(":bob NICK :" + std::string(2000, 'x'), 1.0);
  t.receive(":irc.tolva.net 001 me :Welcome", 2.0);
  EXPECT_EQ(connect(t), RunEnd::ScriptExhausted);
  EXPECT_TRUE(t.s.mainLoopStarted);
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
  t.expectRow(25, "+");
  EXPECT_EQ(t.console.windowBottom(), 23);
  // The server's next line is shown inside the scrolling area.
  bool welcomeShown = false;
  for (int row = 1; row <= 23; ++row)
    welcomeShown |= t.rowText(row) == ":irc.tolva.net 001 me :Welcome";
  EXPECT_TRUE(welcomeShown) << t.diagnostics();
}

}  // namespace
}  // namespace yarnwick::testing
