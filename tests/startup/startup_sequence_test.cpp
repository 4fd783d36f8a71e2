#include "startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "session/identity.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

std::string ircrc(const std::string& port = "1", const std::string& speed = "2400") {
  const std::vector<std::string> lines = {"1.00", "ATDT",      "5551234", "irc.tolva.net",
                                          port,   speed,       "help",    "logs",
                                          "joe",  "Joe Smith", "",        "",
                                          "",     "",          "",        "",
                                          "",     "",          "",        ""};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Runs the whole start-up. With nothing arriving on the serial line it
// ends in the dial stage's time limit, or earlier when the script runs out.
RunEnd startUp(Scenario& t) {
  return t.run([&] {
    runStartupSequence(t.s);
    runMainLoop(t.s);
  });
}

struct NicknameCase {
  std::string name;
  std::string tail;
  std::optional<std::string> ircnick;  // unset when empty optional
  std::string typed;                   // keys waiting at the start
  std::string nickname;
  bool prompted;  // the keys were taken as answers to the prompt
};

TEST(StartupSequence, SettlesTheNicknameFromTailEnvironmentOrPrompt) {
  constexpr double kAfterTheDial = 100.0;  // seconds; the dial's limit is 45
  const std::vector<NicknameCase> cases = {
      {"command tail", "JOE", std::nullopt, "Zed\r", "JOE", false},
      {"tail with blanks inside", "JOE SMITH", std::nullopt, "Zed\r", "JOE SMITH", false},
      {"IRCNICK outranks the tail", "JOE", "Ann", "Zed\r", "Ann", false},
      {"IRCNICK without a tail", "", "Ann", "Zed\r", "Ann", false},
      {"IRCNICK is not tested for colons", "", "a:b", "Zed\r", "a:b", false},
      {"empty IRCNICK keeps the tail", "JOE", "", "Zed\r", "JOE", false},
      {"empty IRCNICK and no tail: the prompt", "", "", "Kim\r", "Kim", true},
      {"nothing at all: the prompt", "", std::nullopt, "Kim\r", "Kim", true},
      {"a blank is refused", "", std::nullopt, "Kim Lee\rKim\r", "Kim", true},
      {"a colon is refused", "", std::nullopt, ":Kim\rKim\r", "Kim", true},
      {"Enter alone asks again", "", std::nullopt, "\r\rKim\r", "Kim", true},
  };
  for (const NicknameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    t.writeFile("ircrc", ircrc());
    t.system.tail = c.tail;
    if (c.ircnick) t.system.variables["IRCNICK"] = *c.ircnick;
    // The keys come after the dial has given up (it reads the keyboard
    // too): only a prompt waits for them.
    t.typeKeys(c.typed, kAfterTheDial);
    EXPECT_EQ(startUp(t), RunEnd::ProgramEnd);
    EXPECT_EQ(t.s.nickname, c.nickname);
    EXPECT_EQ(t.s.commandTail, c.tail);
    // The prompt, and with it the keyboard, is used only when needed.
    EXPECT_EQ(t.keyboard.empty(), c.prompted);
  }
}

struct PromptCase {
  std::string answer;
  std::string belowSecondPrompt;  // row 13 while the second answer is awaited
};

TEST(StartupSequence, ARefusedNicknameIsExplainedUnderTheNextPrompt) {
  const std::vector<PromptCase> cases = {
      {"Kim Lee", "*** No spaces or colons allowed."},
      {"a:b", "*** No spaces or colons allowed."},
      {" ", "*** No spaces or colons allowed."},
      {"", ""},  // Enter alone: asked again without a message
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE("answer '" + c.answer + "'");
    Scenario t;
    t.writeFile("ircrc", ircrc());
    t.typeKeys(c.answer + "\r");
    t.typeKeys("Kim\r", 1.0);
    std::vector<std::string> seen;  // rows 11 to 13 at each wait for a key
    t.keyboard.onWait = [&] {
      seen.push_back(t.rowText(11, 0) + "|" + t.rowText(12, 0) + "|" + t.rowText(13, 0));
      EXPECT_EQ(t.console.activePage(), 0);
      EXPECT_EQ(t.console.shownPage(), 0);
    };
    EXPECT_EQ(startUp(t), RunEnd::ProgramEnd);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "|IRC Nickname:|" + c.belowSecondPrompt);
    EXPECT_EQ(t.s.nickname, "Kim");
  }
}

TEST(StartupSequence, ThePromptClearsThePageAndStandsOnRowTwelve) {
  Scenario t;
  std::string file = ircrc();
  file.replace(0, 4, "0.9");  // a version notice on page 0 before the prompt
  t.writeFile("ircrc", file);
  std::string atPrompt;
  t.keyboard.onWait = [&] { atPrompt = t.screen(0); };
  t.typeKeys("Kim\r", 1.0);
  EXPECT_EQ(startUp(t), RunEnd::ProgramEnd);
  Scenario blank;
  blank.console.locate(12, 1);
  blank.console.print("IRC Nickname: ", false);
  EXPECT_EQ(atPrompt, blank.screen(0));
}

TEST(StartupSequence, OpensThePortAndPrintsTheBannerOnPageOne) {
  struct PortCase {
    std::string port, speed, optionText;
  };
  for (const PortCase& c :
       std::vector<PortCase>{{"1", "2400", "COM1: 2400,E,7,1,RB32767,RS,DS0"},
                             {"2", "9600", "COM2: 9600,E,7,1,RB32767,RS,DS0"},
                             {"1", "19200", "COM1: 19200,E,7,1,RB32767,RS,DS0"}}) {
    SCOPED_TRACE(c.optionText);
    Scenario t;
    t.writeFile("ircrc", ircrc(c.port, c.speed));
    t.system.tail = "JOE";
    t.console.setColors(4, 1);  // start-up must set the normal colours itself
    t.console.setBorder(3);
    EXPECT_EQ(startUp(t), RunEnd::ProgramEnd);
    EXPECT_EQ(t.serial.optionText(), c.optionText);
    EXPECT_EQ(t.console.rowText(1, 1),
              std::string("IBM Yarnwick \xFE\xFE Tolva 910621") + std::string(52, ' '));
    t.expectRow(2, std::string(kNoticeText));
    t.expectRow(3, "");
    t.expectRow(4, "Dialing 5551234");
    EXPECT_EQ(t.console.cell(1, 1, 1).attribute, 0x07);
    EXPECT_EQ(t.console.cell(1, 20, 80).attribute, 0x07);
    EXPECT_EQ(t.console.border(), 0);
    EXPECT_EQ(t.sentSoFar(), "ATDT5551234\r");
  }
}

TEST(StartupSequence, APortThatDoesNotOpenIsReportedAndDiallingEndsAtOnce) {
  for (int fault : {68, 64}) {
    SCOPED_TRACE("open fails with " + std::to_string(fault));
    Scenario t;
    t.writeFile("ircrc", ircrc());
    t.system.tail = "JOE";
    t.serial.failOpen(fault);
    EXPECT_EQ(startUp(t), RunEnd::ProgramEnd);
    t.expectRow(1, "*** Error: #" + std::to_string(fault));
    t.expectRow(2, std::string("IBM Yarnwick \xFE\xFE Tolva 910621"));
    t.expectRow(3, std::string(kNoticeText));
    t.expectRow(4, "");
    t.expectRow(5, "*** Error: #52");  // the dial line could not be sent
    t.expectRow(6, "Dialing 5551234");
    t.expectRow(1, "*** Unusable connection: Aborting.", 0);
    EXPECT_EQ(t.console.shownPage(), 0);
    EXPECT_EQ(t.clock.now, 0.0);  // no 45-second wait for a modem that cannot answer
    t.expectNothingSent();
  }
}

TEST(StartupSequence, WithoutIrcrcTheProgramEndsBeforePromptAndDialling) {
  Scenario t;
  t.typeKeys("Kim\r");
  EXPECT_EQ(startUp(t), RunEnd::ProgramEnd);
  t.expectRow(1, "*** IRCRC file not found: Aborting.", 0);
  t.expectRow(12, "", 0);
  EXPECT_EQ(t.console.shownPage(), 0);
  EXPECT_EQ(t.serial.optionText(), "");
  t.expectNothingSent();
}

}  // namespace
}  // namespace yarnwick::testing
