// A help file of any size is read a screenful at a time: the viewer holds
// one line at once and stops reading when the user leaves.
#include <gtest/gtest.h>

#include <string>

#include "commands/help_viewer.h"
#include "session/error_handler.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

// Passes every call on and counts the lines read.
class CountingFiles : public FileSystem {
 public:
  explicit CountingFiles(FileSystem& files) : files_(files) {}
  FileHandle openForReading(std::string_view path) override { return files_.openForReading(path); }
  FileHandle openForAppending(std::string_view path) override {
    return files_.openForAppending(path);
  }
  std::string readLine(FileHandle file) override {
    ++linesRead;
    return files_.readLine(file);
  }
  bool atEnd(FileHandle file) override { return files_.atEnd(file); }
  void writeLine(FileHandle file, std::string_view text) override { files_.writeLine(file, text); }
  void close(FileHandle file) override { files_.close(file); }
  void closeAll() override { files_.closeAll(); }

  int linesRead = 0;

 private:
  FileSystem& files_;
};

struct HugeHelp {
  HugeHelp() : s(Platform{t.console, t.serial, t.system, counting}) {
    t.relay.connect([this](int errorNumber) { raiseError(s, errorNumber); });
    s.rc = t.s.rc;
    t.startSession();
  }
  Scenario t;
  CountingFiles counting{t.files};
  SessionState s;
};

TEST(HugeHelpFile, OnlyTheLinesShownBeforeEachPromptAreRead) {
  HugeHelp h;
  std::string text;
  for (int n = 1; n <= 200000; ++n) text += "line " + std::to_string(n) + "\r\n";
  h.t.writeFile("help/huge.hlp", text);
  h.t.typeKeys(" ", 1.0);  // the first prompt: go on
  h.t.typeKeys("q", 2.0);  // the second: leave
  int prompts = 0;
  h.t.keyboard.onWait = [&] {
    ++prompts;
    EXPECT_EQ(h.counting.linesRead, 23 * prompts);
    EXPECT_EQ(h.t.rowText(23, 0), "line " + std::to_string(23 * prompts));
  };
  EXPECT_EQ(h.t.run([&] { showHelp(h.s, "huge"); }), RunEnd::Returned);
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(h.counting.linesRead, 46);
  EXPECT_EQ(h.s.helpFile, 0);
  EXPECT_EQ(h.t.console.activePage(), 1);
}

TEST(HugeHelpFile, ALineWithoutEndIsShownAsOneLineOfTheLongestText) {
  HugeHelp h;
  h.t.writeFile("help/blob.hlp", std::string(1 << 20, 'b') + "\r\nlast\r\n");
  h.t.typeKeys("\r");  // at the end message
  EXPECT_EQ(h.t.run([&] { showHelp(h.s, "blob"); }), RunEnd::Returned);
  EXPECT_EQ(h.counting.linesRead, 2);
  // 32,767 characters take 410 rows; what is left in sight is the end of
  // that line, "last", the empty line and the end message.
  EXPECT_EQ(h.t.rowText(20, 0), std::string(32767 % 80, 'b'));
  EXPECT_EQ(h.t.rowText(21, 0), "last");
  EXPECT_EQ(h.t.rowText(22, 0), "");
  EXPECT_EQ(h.t.rowText(23, 0), "*** Press [Enter] to continue.");
}

}  // namespace
}  // namespace yarnwick::testing
