#include "session/session_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/command_test_support.h"
#include "support/file_size_limit.h"
#include "ui/status_line.h"

namespace yarnwick::testing {
namespace {

// Matches whole rows of the conversation area, 1 to 23, so the status line on row 24 is left out.
// Counting instead of checking a fixed row shows whether a message came once or was repeated.
int rowsHolding(const Scenario& t, const std::string& text) {
  int count = 0;
  for (int row = 1; row <= 23; ++row) count += t.rowText(row) == text ? 1 : 0;
  return count;
}

// The flag field's recording position on the status line.
char recordingMark(const Scenario& t) {
  // Index 66 is screen column 67. It holds 'R' while recording and the byte F9 otherwise.
  return t.rowText(24)[66];
}

class SessionLog : public ::testing::Test {
 protected:
  void SetUp() override {
    t.startSession();
    // The log directory has to exist before /log runs: a missing one makes the open fail with
    // error 76, as the test with "nowhere" shows.
    std::filesystem::create_directories(t.directory() / "logs");
  }
  Scenario t;
};

TEST_F(SessionLog, RecordingWritesMarksAndLinesWithCrLf) {
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  EXPECT_TRUE(t.s.recordingFlag);
  t.clock.now = 65;
  // A long line keeps its continuation marks and stays one line.
  const std::string wrapped = std::string(80, 'a') + "+ " + std::string(78, 'b') + "+ c";
  ASSERT_EQ(t.run([&] {
    copyLogLine(t.s, "<#pc:bob> hi");
    copyLogLine(t.s, wrapped);
  }),
            RunEnd::Returned);
  // The scripted clock counts seconds from 14:05:09, so 3720 gives 15:07:09 in the end mark. The
  // lines copied at 65 seconds carry no time of their own.
  t.clock.now = 3600 + 120;
  // The extra word does not matter: while recording is on, /log with an argument still ends it.
  ASSERT_EQ(dispatch(t, "/log now"), RunEnd::Returned);
  EXPECT_FALSE(t.s.recordingFlag);
  EXPECT_EQ(t.s.logFile, 0);
  EXPECT_EQ(t.readFile("logs/IRC.LOG"),
            "Recording began: 02-09-1994  14:05:09\r\n"
            "<#pc:bob> hi\r\n" +
                wrapped +
                "\r\n"
                "Recording ended: 02-09-1994  15:07:09\r\n");
  t.expectNothingSent();
  for (int row = 1; row <= 23; ++row) t.expectRow(row, "");
}

TEST_F(SessionLog, AppendsToWhatTheFileHolds) {
  // The file is found whatever the letter case of its name.
  t.writeFile("logs/irc.log", "earlier session\r\n");
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  // Three commands switch recording on, off and on again, so the file ends with a start mark that
  // has no end mark yet.
  EXPECT_EQ(t.readFile("logs/irc.log"),
            "earlier session\r\n"
            "Recording began: 02-09-1994  14:05:09\r\n"
            "Recording ended: 02-09-1994  14:05:09\r\n"
            "Recording began: 02-09-1994  14:05:09\r\n");
  // On a file system that tells letter case apart, a missed match would have created this second
  // file beside the old one.
  EXPECT_FALSE(std::filesystem::exists(t.directory() / "logs/IRC.LOG"));
}

TEST_F(SessionLog, QuittingWhileRecordingLeavesNoEndMark) {
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  ASSERT_EQ(t.run([&] { copyLogLine(t.s, "last words"); }), RunEnd::Returned);
  ASSERT_EQ(dispatch(t, "/quit"), RunEnd::ProgramEnd);
  t.files.closeAll();
  EXPECT_EQ(t.readFile("logs/IRC.LOG"), "Recording began: 02-09-1994  14:05:09\r\nlast words\r\n");
}

TEST_F(SessionLog, AnUnopenableLogIsReportedOnceAndRecordingStaysOff) {
  t.s.rc.logDirectory = "nowhere";
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  // Exactly one row: the failed open must not lead to further reports of the same fault from the
  // start mark.
  EXPECT_EQ(rowsHolding(t, "*** Error: #76"), 1);
  EXPECT_FALSE(t.s.recordingFlag);
  EXPECT_EQ(t.s.logFile, 0);
  // The redraw moves the cursor to savedRow. With an outdated row there, the second report below
  // could overwrite the first, and the count would not reach 2.
  t.s.savedRow = t.console.cursorRow();  // as the main loop keeps it
  ASSERT_EQ(t.run([&] { redrawStatusLine(t.s); }), RunEnd::Returned);
  EXPECT_EQ(recordingMark(t), '\xF9');
  EXPECT_FALSE(std::filesystem::exists(t.directory() / "nowhere"));
  // Each later attempt is one attempt again, reported once.
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  EXPECT_EQ(rowsHolding(t, "*** Error: #76"), 2);
  EXPECT_FALSE(t.s.recordingFlag);
}

// The disk has no room left while a FileSizeLimit holds the files to the
// size they have.
using FullDisk = SessionLog;

TEST_F(FullDisk, TheStartMarkThatDoesNotFitClosesTheLog) {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const FileSizeLimit full(0);
    ASSERT_TRUE(full.set());
    ASSERT_EQ(dispatch(t, "/log"), RunEnd::Restart);
    EXPECT_EQ(rowsHolding(t, "*** Out of disk space: Closing log file."), attempt);
    EXPECT_FALSE(t.s.recordingFlag);
    EXPECT_EQ(t.s.logFile, 0);
  }
}

TEST_F(FullDisk, ALineThatDoesNotFitEndsTheRecording) {
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  ASSERT_EQ(t.run([&] { redrawStatusLine(t.s); }), RunEnd::Returned);
  EXPECT_EQ(recordingMark(t), 'R');
  const std::string started = t.readFile("logs/IRC.LOG");
  ASSERT_EQ(started, "Recording began: 02-09-1994  14:05:09\r\n");

  {  // the disk fills up under the open log
    const FileSizeLimit full(started.size());
    ASSERT_TRUE(full.set());
    EXPECT_EQ(t.run([&] { copyLogLine(t.s, "<#pc:bob> one line too many"); }), RunEnd::Restart);
  }
  EXPECT_EQ(rowsHolding(t, "*** Out of disk space: Closing log file."), 1);
  EXPECT_FALSE(t.s.recordingFlag);
  EXPECT_EQ(t.s.logFile, 0);
  ASSERT_EQ(t.run([&] { redrawStatusLine(t.s); }), RunEnd::Returned);
  EXPECT_EQ(recordingMark(t), '\xF9');

  // The next /log starts a new recording, after what the file kept.
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  EXPECT_TRUE(t.s.recordingFlag);
  EXPECT_EQ(t.readFile("logs/IRC.LOG"), started + started);
}

// A log name that is a symbolic link, in a log directory others may write
// to, is not recorded through: the open is refused as access denied,
// recording stays off, and the file the link points at is not touched.
TEST_F(SessionLog, ALogNameThatIsALinkIsRefusedAndItsTargetKeptAsItWas) {
  t.writeFile("victim/notes.txt", "private notes\r\n");
  std::filesystem::create_symlink(t.directory() / "victim/notes.txt",
                                  t.directory() / "logs/IRC.LOG");
  ASSERT_EQ(dispatch(t, "/log"), RunEnd::Returned);
  EXPECT_EQ(rowsHolding(t, "*** Error: #70"), 1);
  EXPECT_FALSE(t.s.recordingFlag);
  EXPECT_EQ(t.s.logFile, 0);
  ASSERT_EQ(t.run([&] { copyLogLine(t.s, "<#pc:mallory> written into your file"); }),
            RunEnd::Returned);
  EXPECT_EQ(t.readFile("victim/notes.txt"), "private notes\r\n");
}

}  // namespace
}  // namespace yarnwick::testing
