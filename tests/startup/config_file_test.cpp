/*
 * Checks how readConfigFile turns a twenty-line file into settings and function key texts, and how
 * it ends when lines are missing. A test takes sampleLines, changes entries by index, joins them
 * with asFile and writes the result as "ircrc" before readSample runs the reader. The RunEnd that
 * comes back tells a normal return from the end of the program. Settings are then read from
 * t.s.rc, while key texts are checked by pressing the key and collecting what the console
 * delivers.
 */
#include "startup/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

// Position is everything here: indexes 0 to 9 are the values and 10 to 19 the texts of F1 to F10,
// so an entry inserted in the middle shifts all that follow. The spaces around the host and the
// carriage return ending the F3 text belong to the values and must survive reading.
std::vector<std::string> sampleLines() {
  return {"1.00",
          "ATDT",
          "5551234",
          " irc.tolva.net ",
          "2",
          "9600",
          "C:\\IRC\\HELP",
          "logs",
          "joe",
          "Joe Smith",
          "/join #pc",
          "",
          "/who #pc\r",
          "F4",
          "F5",
          "F6",
          "F7",
          "F8",
          "F9",
          "F10"};
}

// The last line gets its CR LF too, and an empty list gives an empty file.
std::string asFile(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Everything a function key types, read as the editor would read it.
std::string typedByKey(Scenario& t, char scanCode) {
  t.pressKey(scanCode);
  std::string typed;
  // An empty result from readKey means nothing is waiting. The bound of 40 keeps a text that never
  // runs out from hanging the test.
  for (int i = 0; i < 40; ++i) {
    const std::string key = t.console.readKey();
    if (key.empty()) break;
    typed += key;
  }
  return typed;
}

RunEnd readSample(Scenario& t) {
  return t.run([&] { readConfigFile(t.s, "ircrc"); });
}

TEST(ConfigFile, ReadsTheTenValuesByPositionExactlyAsStored) {
  Scenario t;
  t.writeFile("ircrc", asFile(sampleLines()));
  ASSERT_EQ(readSample(t), RunEnd::Returned);
  const RcSettings& rc = t.s.rc;
  EXPECT_EQ(rc.versionLine, "1.00");
  EXPECT_EQ(rc.dialCommand, "ATDT");
  EXPECT_EQ(rc.phoneNumber, "5551234");
  EXPECT_EQ(rc.serverHost, " irc.tolva.net ");
  EXPECT_EQ(rc.portNumber, "2");
  EXPECT_EQ(rc.speed, "9600");
  EXPECT_EQ(rc.helpDirectory, "C:\\IRC\\HELP");
  EXPECT_EQ(rc.logDirectory, "logs");
  EXPECT_EQ(rc.userName, "joe");
  EXPECT_EQ(rc.fullName, "Joe Smith");
  EXPECT_EQ(t.s.errorTarget, ErrorTarget::ProgramWide);
  // A matching version prints nothing.
  t.expectRow(1, "", 0);
  EXPECT_EQ(t.console.cursorRow(), 1);
}

TEST(ConfigFile, FunctionKeysTypeTheirLines) {
  Scenario t;
  std::vector<std::string> lines = sampleLines();
  lines[19] = "ABCDEFGHIJKLMNOPQRST";  // F10, 20 characters
  t.writeFile("ircrc", asFile(lines));
  ASSERT_EQ(readSample(t), RunEnd::Returned);
  EXPECT_EQ(typedByKey(t, scan::kF1), "/join #pc");
  // Key n is kF1 + n - 1 and takes line index 9 + n, so F2 takes index 11, the empty one.
  EXPECT_EQ(typedByKey(t, scan::kF1 + 1), extendedKey(scan::kF1 + 1));  // empty line: a plain key
  EXPECT_EQ(typedByKey(t, scan::kF1 + 2), "/who #pc\r");
  EXPECT_EQ(typedByKey(t, scan::kF1 + 8), "F9");
  EXPECT_EQ(typedByKey(t, scan::kF1 + 9), "ABCDEFGHIJKLMNO");  // its first 15
}

TEST(ConfigFile, LinesAfterTheTwentiethAreNotRead) {
  Scenario t;
  std::vector<std::string> lines = sampleLines();
  lines.insert(lines.end(), {"extra 1", "extra 2"});
  t.writeFile("ircrc", asFile(lines));
  EXPECT_EQ(readSample(t), RunEnd::Returned);
  EXPECT_EQ(typedByKey(t, scan::kF1 + 9), "F10");
}

TEST(ConfigFile, AnotherVersionGivesTheNoticeAndEveryValueIsStillUsed) {
  // The version line is compared untrimmed: a trailing space or tab is enough for the notice.
  for (const std::string version : {"1.0", "1.00 ", "", "1.01", "1.00\t"}) {
    SCOPED_TRACE("version line '" + version + "'");
    Scenario t;
    std::vector<std::string> lines = sampleLines();
    lines[0] = version;
    t.writeFile("ircrc", asFile(lines));
    ASSERT_EQ(readSample(t), RunEnd::Returned);
    t.expectRow(1, "", 0);
    t.expectRow(2, "*** Notice: LOGIN version does not match.", 0);
    t.expectRow(3, "", 0);
    EXPECT_EQ(t.console.cursorRow(), 4);
    EXPECT_EQ(t.s.rc.phoneNumber, "5551234");
    EXPECT_EQ(t.s.rc.fullName, "Joe Smith");
    EXPECT_EQ(typedByKey(t, scan::kF1), "/join #pc");
  }
}

TEST(ConfigFile, AMissingOrShortFileEndsTheProgram) {
  struct Case {
    std::string name;
    int lines;  // -1: no file at all
  };
  for (const Case& c : std::vector<Case>{
           {"missing", -1}, {"empty", 0}, {"19 lines", 19}, {"1 line", 1}, {"10 lines", 10}}) {
    SCOPED_TRACE(c.name);
    Scenario t;
    if (c.lines >= 0) {
      std::vector<std::string> lines = sampleLines();
      // Cutting to 19 drops just the F10 line, which shows that a single missing line ends the
      // program with the same message as a missing file.
      lines.resize(static_cast<std::size_t>(c.lines));
      t.writeFile("ircrc", asFile(lines));
    }
    EXPECT_EQ(readSample(t), RunEnd::ProgramEnd);
    EXPECT_EQ(t.console.activePage(), 0);
    EXPECT_EQ(t.console.shownPage(), 0);
    t.expectRow(1, "*** IRCRC file not found: Aborting.", 0);
    t.expectRow(2, "", 0);
  }
}

TEST(ConfigFile, ALastLineWithoutItsLineEndStillCounts) {
  Scenario t;
  std::string text = asFile(sampleLines());
  // Takes off the final CR LF, two bytes, so the file ends right after "F10".
  text.erase(text.size() - 2);
  t.writeFile("ircrc", text);
  EXPECT_EQ(readSample(t), RunEnd::Returned);
  EXPECT_EQ(typedByKey(t, scan::kF1 + 9), "F10");
}

}  // namespace
}  // namespace yarnwick::testing
