#include "session/error_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/help_viewer.h"
#include "support/scenario.h"
#include "ui/status_line.h"

namespace yarnwick::testing {
namespace {

struct ProgramWideCase {
  int errorNumber;
  std::string message;  // "" when nothing is printed
  RunEnd outcome;
  ExitStatus status = ExitStatus::Quit;  // of a fatal end
};

// The program-wide handler, row by row, and a selection of the numbers that
// fall to its last row.
const std::vector<ProgramWideCase> kProgramWideCases = {
    {7, "*** Out of memory: Aborting.", RunEnd::ProgramEnd, ExitStatus::InternalError},
    {14, "*** Out of string space: Aborting.", RunEnd::ProgramEnd, ExitStatus::InternalError},
    {24, "*** Device timeout: Aborting.", RunEnd::ProgramEnd, ExitStatus::DeviceFault},
    {25, "*** Device fault: Aborting.", RunEnd::ProgramEnd, ExitStatus::DeviceFault},
    {51, "*** Internal error: Aborting.", RunEnd::ProgramEnd, ExitStatus::InternalError},
    {61, "*** Out of disk space: Closing log file.", RunEnd::Restart},
    {69, "*** Communications Buffer Overflow: Some data will be lost.", RunEnd::Returned},
    {57, "", RunEnd::Returned},
    {5, "", RunEnd::Restart},
    {9, "", RunEnd::Restart},
    {52, "*** Error: #52", RunEnd::Returned},
    {53, "*** Error: #53", RunEnd::Returned},
    {62, "*** Error: #62", RunEnd::Returned},
    {64, "*** Error: #64", RunEnd::Returned},
    {68, "*** Error: #68", RunEnd::Returned},
    {70, "*** Error: #70", RunEnd::Returned},
    {76, "*** Error: #76", RunEnd::Returned},
    {1, "*** Error: #1", RunEnd::Returned},
    {255, "*** Error: #255", RunEnd::Returned},
};

TEST(ProgramWideHandler, EachNumberGivesItsMessageAndOutcome) {
  for (const ProgramWideCase& c : kProgramWideCases) {
    SCOPED_TRACE("error " + std::to_string(c.errorNumber));
    Scenario t;
    t.startSession();
    t.console.locate(7, 1);
    EXPECT_EQ(t.run([&] { raiseError(t.s, c.errorNumber); }), c.outcome);
    EXPECT_FALSE(t.s.handlingError);
    EXPECT_EQ(t.s.lastErrorNumber, c.errorNumber);
    if (c.outcome == RunEnd::ProgramEnd) {
      // Fatal: page 0 active and shown, cleared, the message on its first row.
      EXPECT_EQ(t.console.activePage(), 0);
      EXPECT_EQ(t.console.shownPage(), 0);
      t.expectRow(1, c.message, 0);
      t.expectRow(2, "", 0);
      t.expectRow(7, "", 1);
      EXPECT_EQ(t.exitStatus, exitCode(c.status));
    } else {
      // Printed as a line at the cursor in the session page's window.
      EXPECT_EQ(t.console.activePage(), 1);
      t.expectRow(7, c.message, 1);
      EXPECT_EQ(t.console.cursorRow(), c.message.empty() ? 7 : 8);
    }
  }
}

TEST(ProgramWideHandler, DiskFullClosesTheLogAndStopsRecording) {
  Scenario t;
  t.startSession();
  const FileHandle log = t.files.openForAppending("IRC.LOG");
  t.s.logFile = log;
  t.s.recordingFlag = true;
  EXPECT_EQ(t.run([&] { raiseError(t.s, 61); }), RunEnd::Restart);
  EXPECT_EQ(t.s.logFile, 0);
  EXPECT_FALSE(t.s.recordingFlag);
  // The old handle is really closed: writing to it is refused.
  t.s.lastErrorNumber = 0;
  t.files.writeLine(log, "late line");
  EXPECT_EQ(t.s.lastErrorNumber, 52);
  EXPECT_EQ(t.readFile("IRC.LOG"), "");
  // The status line shows recording off from its next redraw.
  redrawStatusLine(t.s);
  EXPECT_EQ(t.console.cell(1, 24, 67).glyph, 0xF9);
}

struct DiscardCase {
  int waiting;  // bytes in the receive buffer when the overflow is reported
  int left;     // bytes still there afterwards
};

TEST(ProgramWideHandler, OverflowDiscardsWhatFitsTheTransmitBufferAndNeverWaits) {
  // The scripted line always has all 512 bytes of its transmit buffer free.
  const std::vector<DiscardCase> cases = {{1000, 488}, {512, 0}, {513, 1}, {100, 0}, {0, 0}};
  for (const DiscardCase& c : cases) {
    SCOPED_TRACE("waiting " + std::to_string(c.waiting));
    Scenario t;
    t.startSession();
    t.receiveBytes(std::string(static_cast<std::size_t>(c.waiting), 'x'));
    t.receiveBytes("later", 5.0);  // not there yet: the discard must not wait for it
    EXPECT_EQ(t.run([&] { raiseError(t.s, 69); }), RunEnd::Returned);
    EXPECT_EQ(t.serial.bytesWaiting(), c.left);
    EXPECT_EQ(t.clock.now, 0.0);
  }
}

TEST(ConfigurationTarget, EveryNumberEndsWithTheConfigurationMessage) {
  for (int number : {53, 62, 76, 5, 69, 7}) {
    SCOPED_TRACE("error " + std::to_string(number));
    Scenario t;
    armErrorTarget(t.s, ErrorTarget::Configuration);
    EXPECT_EQ(t.run([&] { raiseError(t.s, number); }), RunEnd::ProgramEnd);
    EXPECT_EQ(t.console.activePage(), 0);
    EXPECT_EQ(t.console.shownPage(), 0);
    t.expectRow(1, "*** IRCRC file not found: Aborting.", 0);
  }
}

struct HelpFileCase {
  int savedRow;
  int messageRow;  // where the notice stands afterwards
  int rowAfter;    // the saved row afterwards
};

TEST(HelpFileTarget, ReturnsToTheSessionPageWithANoticeAndRestarts) {
  // On row 23 the notice's line end scrolls the area up by one row.
  const std::vector<HelpFileCase> cases = {{5, 5, 6}, {0, 1, 2}, {23, 22, 23}};
  for (const HelpFileCase& c : cases) {
    SCOPED_TRACE("saved row " + std::to_string(c.savedRow));
    Scenario t;
    t.startSession();
    t.writeFile("help/join.hlp", "JOIN\r\n");
    t.s.helpFile = t.files.openForReading("help\\JOIN.HLP");
    t.s.savedRow = c.savedRow;
    t.console.selectPages(0, 0);
    armHelpFileTarget(t.s);
    const FileHandle help = t.s.helpFile;

    EXPECT_EQ(t.run([&] { raiseError(t.s, 62); }), RunEnd::Restart);
    EXPECT_EQ(t.console.activePage(), 1);
    EXPECT_EQ(t.console.shownPage(), 1);
    EXPECT_EQ(t.console.windowTop(), 1);
    EXPECT_EQ(t.console.windowBottom(), 23);
    t.expectRow(c.messageRow, "*** Help file not found.");
    EXPECT_EQ(t.s.savedRow, c.rowAfter);
    EXPECT_EQ(t.s.errorTarget, ErrorTarget::ProgramWide);
    EXPECT_EQ(t.s.helpFile, 0);
    t.s.lastErrorNumber = 0;
    t.files.readLine(help);  // refused: the file was closed
    EXPECT_EQ(t.s.lastErrorNumber, 52);
  }
}

TEST(HelpFileTarget, WithoutAnOpenFileStillReturnsToTheSessionPage) {
  Scenario t;
  t.startSession();
  t.s.savedRow = 4;
  t.console.selectPages(0, 0);
  armHelpFileTarget(t.s);
  EXPECT_EQ(t.run([&] { raiseError(t.s, 53); }), RunEnd::Restart);
  t.expectRow(4, "*** Help file not found.");
  EXPECT_EQ(t.s.errorTarget, ErrorTarget::ProgramWide);
}

TEST(ErrorHandler, AFaultWhileTheHandlerRunsIsPassedOver) {
  Scenario t;
  t.startSession();
  t.s.logFile = t.files.openForAppending("IRC.LOG");
  t.s.recordingFlag = true;
  t.receiveBytes(std::string(600, 'x'));
  // The discard read of the overflow row fails with a full disk; handled,
  // that would close the log and restart the main loop.
  t.serial.failNextRead(61);
  EXPECT_EQ(t.run([&] { raiseError(t.s, 69); }), RunEnd::Returned);
  t.expectRow(1, "*** Communications Buffer Overflow: Some data will be lost.");
  t.expectRow(2, "");
  EXPECT_NE(t.s.logFile, 0);
  EXPECT_TRUE(t.s.recordingFlag);
  EXPECT_EQ(t.serial.bytesWaiting(), 600);  // the failed read had no effect
  EXPECT_FALSE(t.s.handlingError);
  // The handler is armed again for the next fault.
  EXPECT_EQ(t.run([&] { raiseError(t.s, 61); }), RunEnd::Restart);
  EXPECT_FALSE(t.s.recordingFlag);
}

TEST(ErrorHandler, ArmingChoosesTheTarget) {
  Scenario t;
  t.startSession();
  armErrorTarget(t.s, ErrorTarget::Configuration);
  armErrorTarget(t.s, ErrorTarget::ProgramWide);
  EXPECT_EQ(t.run([&] { raiseError(t.s, 53); }), RunEnd::Returned);
  t.expectRow(1, "*** Error: #53");
}

}  // namespace
}  // namespace yarnwick::testing
