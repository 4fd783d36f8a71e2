// The help topics shipped in help/: one per command, each readable on the
// 80-column help page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.h"

namespace yarnwick::testing {
namespace {

// Points into the source tree, so these tests read the shipped topics and not files written for a
// scenario.
const std::filesystem::path kHelpDirectory = std::filesystem::path(YARNWICK_SOURCE_DIR) / "help";

// Binary mode keeps CR LF as it is on every platform. A file that cannot be opened gives an empty
// text.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::filesystem::path> helpFiles() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kHelpDirectory)) {
    if (entry.path().extension() == ".hlp") files.push_back(entry.path());
  }
  // The directory is listed in no particular order; sorting keeps failures in the same order from
  // run to run.
  std::sort(files.begin(), files.end());
  return files;
}

TEST(HelpFiles, EveryCommandHasATopicNamedByItsLongForm) {
  const std::vector<std::string> longForms = {
      "away", "clear", "exec",   "finger", "help",    "ignore", "invite", "join",  "kick",
      "list", "log",   "lusers", "mode",   "msg",     "names",  "nick",   "part",  "query",
      "quit", "quote", "time",   "topic",  "wallops", "who",    "whois",  "whowas"};
  // The loop below does not notice a name in this list that has no command; the equal counts do.
  ASSERT_EQ(commandTable().size(), longForms.size());
  for (const CommandEntry& entry : commandTable()) {
    SCOPED_TRACE(std::string(entry.forms[0]));
    const auto named = std::find_if(longForms.begin(), longForms.end(), [&](const std::string& f) {
      return std::find(entry.forms.begin(), entry.forms.end(), "/" + f) != entry.forms.end();
    });
    // Has to stop the test here, since the next line dereferences named.
    ASSERT_NE(named, longForms.end()) << "no long form among the entry's forms";
    EXPECT_TRUE(std::filesystem::is_regular_file(kHelpDirectory / (*named + ".hlp")));
  }
  for (const std::string topic : {"topics", "keys", "macros", "ircrc"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(kHelpDirectory / (topic + ".hlp"))) << topic;
  }
}

TEST(HelpFiles, TopicListNamesEveryTopic) {
  const std::string list = contents(kHelpDirectory / "topics.hlp");
  for (const std::filesystem::path& file : helpFiles()) {
    const std::string topic = file.stem().string();
    if (topic == "topics") continue;
    // The line break and indent before the name and the blank after it tie the match to a list
    // entry: "whois" does not count for "who", nor does a mention within a sentence.
    EXPECT_NE(list.find("\r\n  " + topic + " "), std::string::npos) << topic;
  }
}

// Plain text with CR LF line ends, no control bytes, each line narrower
// than the screen, so that no line of a topic takes two rows.
TEST(HelpFiles, LinesEndInCrLfAndFitTheScreen) {
  const std::vector<std::filesystem::path> files = helpFiles();
  // 26 command topics and the four others checked above. Without this bound an empty directory
  // would pass.
  ASSERT_GE(files.size(), 30u);
  for (const std::filesystem::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = contents(file);
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(text.ends_with("\r\n"));
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size()) {
      ++lineNumber;
      const std::size_t end = text.find("\r\n", start);
      ASSERT_NE(end, std::string::npos) << "line " << lineNumber;
      const std::string line = text.substr(start, end - start);
      EXPECT_LT(line.size(), 80u) << "line " << lineNumber;
      // Unsigned, since bytes above 127 could otherwise be negative and fail the test for 32. A
      // lone CR or LF within a line is caught here too.
      for (const unsigned char c : line) {
        EXPECT_TRUE(c >= 32 && c != 127) << "byte " << int{c} << " in line " << lineNumber;
      }
      // Steps over CR LF. As the text ends in one, start finally equals its size: "ab\r\ncd\r\n"
      // gives 0, 4, 8.
      start = end + 2;
    }
  }
}

}  // namespace
}  // namespace yarnwick::testing
