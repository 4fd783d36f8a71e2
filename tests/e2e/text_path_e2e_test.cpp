// What other users send reaches the client as harmless text on its
// seven-bit line, and what the client's user types reaches them whole: the
// real client in tmux through its embedded node, with ii as bob.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/chat_session.h"
#include "support/sample_words.h"

namespace yarnwick::e2e {
namespace {

using TextPath = ChatSession;

// What bob sends in #pc, and the one row the client shows for it.
struct Sent {
  std::string text;
  std::string shown;
};

// Each text tries to break out of bob's row. The ten backspaces are exactly as many as the
// characters of "<#pc:bob> ", enough to wipe out the real sender before the false one. Some
// literals are split because a hex escape takes in each hex digit that follows: the "c" of
// "cleared" would become part of \x0C.
const std::vector<Sent>& hostileAndForeignTexts() {
  static const std::vector<Sent> texts{
      {"voil\xC3\xA0 \xC3\xA8:alice JOIN #spy", "<#pc:bob> voila e:alice JOIN #spy"},
      {"x\xC3\xA8NO CARRIER", "<#pc:bob> xeNO CARRIER"},
      {"hi\xC3\xA8:alice PRIVMSG #pc :spoofed", "<#pc:bob> hie:alice PRIVMSG #pc :spoofed"},
      {std::string(10, '\b') + "<#pc:carol> I am carol", "<#pc:bob> <#pc:carol> I am carol"},
      {"\x0C"
       "cleared?",
       "<#pc:bob> cleared?"},
      {"\x0B"
       "row one?",
       "<#pc:bob> row one?"},
      {"Tr\xC3\xA8s bien, on d\xC3\xAEne ce soir", "<#pc:bob> Tres bien, on dine ce soir"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e aus K\xC3\xB6ln, 5 \xE2\x82\xAC",
       "<#pc:bob> Grusse aus Koln, 5 EUR"},
  };
  return texts;
}

TEST_P(TextPath, HostileAndForeignTextsShowAsOneLineEachAndTheSessionGoesOn) {
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(joins("#pc"));
  type("/log");
  // The log has to be on before bob's first text, as each of the texts is looked up in the file at
  // the end.
  ASSERT_TRUE(sees("\u2502 \u2219IR \u2502"));
  for (const Sent& s : hostileAndForeignTexts()) {
    bob().say("#pc", s.text);
    ASSERT_TRUE(sees(s.shown)) << s.shown;
  }
  // ii takes a line starting with "/t " as a topic change, so this text reaches the client as a
  // topic and not as a message.
  bob().say("#pc", "/t x\xC3\xA8NO CARRIER");
  ASSERT_TRUE(sees("*** Topic changed to xeNO CARRIER by bob"));

  // Nothing acted: still in #pc, still connected, typed text goes to #pc.
  EXPECT_NE(statusLine().find("Chn: #pc "), std::string::npos) << statusLine();
  type("still here");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> still here")) << bob().heard("#pc");
  const std::vector<std::string> rows = conversation();
  for (const Sent& s : hostileAndForeignTexts()) {
    // Exactly one full row each: a text that was split, altered or shown twice fails, which the
    // waits above would not all notice.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), s.shown), 1) << s.shown;
  }

  bob().command("/q x\xC3\xA8NO CARRIER");
  ASSERT_TRUE(sees("*** bob signed off."));
  type("/log");
  // The second /log switches the log off; waiting for the indicator keeps the file from being read
  // while the client still writes to it.
  ASSERT_TRUE(sees("\u2502 \u2219I\u2219 \u2502"));
  EXPECT_EQ(screen().capture().find("Lost carrier"), std::string::npos) << screen().capture();

  // The log holds each line whole, and nothing but text and its line ends.
  const std::string log = client().log();
  const std::vector<std::string> lines = splitCrLfLines(log);
  for (const Sent& s : hostileAndForeignTexts()) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), s.shown), 1) << s.shown << "\n" << log;
  }
  for (const std::string& line : lines) {
    // A stray CR, LF or other control character inside a line fails here, and so does a byte above
    // 127, whether char is signed or not.
    for (const char c : line) EXPECT_TRUE(c >= 32 && c <= 126) << "in the log: " << line;
  }
}

using yarnwick::testing::words;

// The texts of joe's messages that bob has heard in #pc, in order.
std::vector<std::string> joesMessages(const std::string& heard) {
  std::vector<std::string> texts;
  std::istringstream lines(heard);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find("<joe> ");
    // 6 is the length of "<joe> "; lines without that mark, such as joins, are skipped.
    if (at != std::string::npos) texts.push_back(line.substr(at + 6));
  }
  return texts;
}

TEST_P(TextPath, LongLinesReachTheOtherUserWholeInPartsAndTheSessionGoesOn) {
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(joins("#pc"));
  for (const std::size_t length : {1024u, 600u}) {
    const std::string text = words(length);
    type(text);
    // The end of the text is heard only when its last part has arrived, so the marker line typed
    // next comes after all the parts.
    ASSERT_TRUE(bob().waitFor("#pc", text.substr(text.size() - 30), 10)) << bob().heard("#pc");
    type("end of " + std::to_string(length));
    ASSERT_TRUE(bob().waitFor("#pc", "<joe> end of " + std::to_string(length), 10));
    std::vector<std::string> parts = joesMessages(bob().heard("#pc"));
    // In the first round this means at least two parts and the marker line, so the text really was
    // split.
    ASSERT_GE(parts.size(), 3u);
    parts.pop_back();  // "end of ..."
    std::string whole;
    // Bob's history still holds the earlier round, so the text is rebuilt from the newest part
    // backwards and stops once it is long enough: in the 600 round the parts of the 1024 round
    // stay untouched. The blank put between parts stands for the one dropped where the line was
    // split.
    while (!parts.empty() && whole.size() < text.size()) {
      whole = parts.back() + (whole.empty() ? "" : " " + whole);
      parts.pop_back();
    }
    EXPECT_EQ(whole, text) << bob().heard("#pc");
  }
  EXPECT_NE(statusLine().find("Chn: #pc "), std::string::npos) << statusLine();
}

TEST_P(TextPath, APartWithAReasonLeavesTheChannel) {
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(joins("#pc"));
  type("/part #pc see you all later");
  ASSERT_TRUE(sees("*** joe has left Channel #pc"));
  // The pattern starts at the "@" because servers differ in what precedes it: some put a "~"
  // before the user name.
  EXPECT_TRUE(bob().waitFor("#pc", "@127.0.0.1) has left #pc")) << bob().heard("#pc");
  EXPECT_EQ(statusLine().find("#pc"), std::string::npos) << statusLine();
  EXPECT_EQ(screen().capture().find("Syntax error"), std::string::npos) << screen().capture();
}

// A row the way a server sends a reply: ":sender 123 ...".
bool isRawNumeric(const std::string& row) {
  if (row.empty() || row[0] != ':') return false;
  const std::size_t blank = row.find(' ');
  // For ":srv 001 JOE" the blank is at 4, the digits at 5 to 7 and the next blank at 8, so at
  // least blank + 5 characters are needed. A blank at 1 means an empty sender.
  if (blank == std::string::npos || blank == 1 || row.size() < blank + 5) return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  return isDigit(row[blank + 1]) && isDigit(row[blank + 2]) && isDigit(row[blank + 3]) &&
         row[blank + 4] == ' ';
}

TEST_P(TextPath, TheWelcomeScreenReadsWithoutRawNumerics) {
  const std::string shown = screen().capture();
  // These two texts prove that the welcome is on the screen; without them the checks for absence
  // below would pass on an empty one.
  EXPECT_NE(shown.find("*** Welcome to"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Welcome to your local IRC server."), std::string::npos) << shown;
  std::istringstream rows(shown);
  for (std::string row; std::getline(rows, row);) {
    EXPECT_FALSE(isRawNumeric(row)) << row << "\n" << shown;
  }
  for (const char* machineOnly : {"CHANTYPES", "are supported by this server", "NICKLEN"}) {
    EXPECT_EQ(shown.find(machineOnly), std::string::npos) << machineOnly << "\n" << shown;
  }
}

YARNWICK_ON_EACH_SERVER(TextPath);

}  // namespace
}  // namespace yarnwick::e2e
