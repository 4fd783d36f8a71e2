#include "ui/input_macros.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scenario.h"
#include "support/temp_directory.h"

namespace yarnwick::testing {
namespace {

struct MacroCase {
  std::string name;
  std::string line;
  std::string host;
  std::string partner;
  std::string channel;
  std::string nickname;
  std::string expanded;
};

class InputMacros : public ::testing::TestWithParam<MacroCase> {};

TEST_P(InputMacros, ReplacesCodesBySessionValues) {
  const MacroCase& c = GetParam();
  Scenario t;
  t.s.rc.serverHost = c.host;
  t.s.privatePartner = c.partner;
  t.s.currentChannel = c.channel;
  t.s.nickname = c.nickname;
  EXPECT_EQ(expandMacros(t.s, c.line), c.expanded);
}

const MacroCase kMacroCases[] = {
    {"LineWithoutDollarUnchanged", "hello there", "irc.x", "bob", "#pc", "me", "hello there"},
    {"EmptyLine", "", "irc.x", "bob", "#pc", "me", ""},
    {"EachCode", "$S|$Q|$+|$N|$T", "irc.x", "bob", "#pc", "me", "irc.x|bob|#pc|me|bob"},
    {"TargetIsChannelWithoutPartner", "to $T", "irc.x", "", "#pc", "me", "to #pc"},
    {"TargetRemovedWithNeitherPartnerNorChannel", "to $T!", "irc.x", "", "", "me", "to !"},
    {"EmptyValueRemovesCode", "<$Q>", "irc.x", "", "#pc", "me", "<>"},
    {"EveryOccurrenceReplaced", "$N and $N", "irc.x", "", "", "me", "me and me"},
    {"DoubleDollarKeepsOne", "$$N", "irc.x", "", "", "me", "$me"},
    {"LowerCaseLettersAreNoCodes", "$n $q $s $t $S", "irc.x", "bob", "#pc", "me",
     "$n $q $s $t irc.x"},
    {"LoneDollarsStay", "$ $$ cost$", "irc.x", "bob", "#pc", "me", "$ $$ cost$"},
    {"CommandsAreExpanded", "/msg $Q see you", "irc.x", "bob", "#pc", "me", "/msg bob see you"},
    {"PartnerHoldingNicknameCodeGetsNickname", "hi $Q", "irc.x", "x$Ny", "#pc", "me", "hi xmey"},
    {"NicknameHoldingItsOwnCodeStaysAsIs", "I am $N, $N", "irc.x", "", "", "$N", "I am $N, $N"},
    {"PartnerHoldingItsOwnCodeStaysAsIs", "$Q$Q", "irc.x", "$Q", "", "me", "$Q$Q"},
    {"HostHoldingItsOwnCodeStaysAsIs", "[$S]", "a$Sb", "", "", "me", "[a$Sb]"},
    {"ChannelHoldingItsOwnAndLaterCodes", "$+", "irc.x", "bob", "#$+$T", "me", "#$+bob"},
    {"EarlierCodeInsertedByLaterPassStays", "$N", "irc.x", "", "", "$S", "$S"},
    {"TargetHoldingItsOwnCode", "$T.$T", "irc.x", "$T", "", "me", "$T.$T"},
    {"PartnerHoldingTargetCode", "$Q", "irc.x", "a$T", "#pc", "me", "aa$T"},
    {"ValueEndingInDollarJoinsNextCharacter", "$NN!", "irc.x", "", "", "x$", "xx$!"},
    {"EmptyValueLetsPrecedingDollarFormCode", "$$NN", "irc.x", "", "", "", ""},
    {"GrowingValueStillEnds", "$$N", "irc.x", "", "", "NN$$", "$NN$$"},
    // In a shell command each value is one quoted word; the typed text stays.
    {"ShellCommandQuotesValues", "/exec echo $+ 'x' $Q", "irc.x", "a b", "#pc", "me",
     "/exec echo \"\"#pc 'x' \"\"a\\ b"},
    {"ShellCommandWordIgnoresCase", "/EXEC echo $N", "irc.x", "", "", "m;e",
     "/EXEC echo \"\"m\\;e"},
    {"ShellCommandValueCodesStayData", "/exec echo $Q", "irc.x", "a$Nb", "", "me",
     "/exec echo \"\"a\\$\"\"Nb"},
    {"OtherCommandsTakeValuesAsTheyAre", "/execute $N", "irc.x", "", "", "m;e", "/execute m;e"},
};

INSTANTIATE_TEST_SUITE_P(Lines, InputMacros, ::testing::ValuesIn(kMacroCases),
                         [](const auto& param) { return param.param.name; });

// A value that holds codes multiplies them with every pass; the line never
// grows past the longest text, and the codes it could not take stay.
TEST(InputMacros, ExpansionStopsAtTheLongestText) {
  Scenario t;
  t.s.privatePartner = std::string(30, 'q') + "$N";  // 32 bytes
  t.s.nickname = std::string(100, 'n');
  std::string line;
  for (int i = 0; i < 2000; ++i) line += "$Q";
  const std::string expanded = expandMacros(t.s, line);
  EXPECT_LE(expanded.size(), 32767u);
  EXPECT_GT(expanded.size(), 32767u - 32u);
  // The partners fill the line; no nickname fits in after that.
  EXPECT_EQ(expanded.substr(0, 64), t.s.privatePartner + t.s.privatePartner);
  EXPECT_EQ(expanded.find(t.s.nickname), std::string::npos);
  EXPECT_EQ(expanded.substr(expanded.size() - 2), "$Q");
}

// Runs the command line through /bin/sh in the directory; its output.
std::string runInShell(const std::string& commandLine, const std::filesystem::path& directory) {
  ::setenv("YARNWICK_TEST_COMMAND", commandLine.c_str(), 1);
  const std::string outer =
      "cd '" + directory.string() + "' && /bin/sh -c \"$YARNWICK_TEST_COMMAND\" 2>&1";
  std::string output;
  FILE* pipe = ::popen(outer.c_str(), "r");
  if (pipe == nullptr) return "(no shell)";
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
    output.append(buffer.data(), n);
  }
  ::pclose(pipe);
  ::unsetenv("YARNWICK_TEST_COMMAND");
  return output;
}

// Values a server or another user controls, made to run "touch ran" if the
// shell ever reads them as code, put into an /exec line through each code,
// bare, in double quotes and in single quotes: nothing runs, and a bare
// code gives the value back exactly.
TEST(InputMacros, ValuesInAShellCommandStayOneWordOfData) {
  const std::vector<std::string> hostileValues = {
      "#$(touch${IFS}ran)",
      "#`touch${IFS}ran`",
      "#a;touch${IFS}ran;b",
      "x'; touch ran; '",
      "x\"; touch ran; \"",
      "$(touch ran)$N",
      "x|touch ran",
      "x&&touch ran",
      "a\\",
      "tail$",
      "*",
      "~root {a,b} $HOME",
      "<ran >ran",
      "!x #y %z ^w",
  };
  struct Place {
    std::string name;
    std::string line;  // the /exec line as typed; @ is where the code goes
    bool exact;        // the output is the value itself
  };
  const std::vector<Place> places = {
      {"bare", "/exec printf '%s|' @", true},
      {"next to typed text", "/exec printf '%s|' [@]", false},
      {"after a dollar", "/exec printf '%s|' $@", false},
      {"in double quotes", "/exec printf '%s|' \"in @ quotes\"", false},
      {"in single quotes", "/exec printf '%s|' 'in @ quotes'", false},
  };
  const std::vector<std::string> codes = {"$S", "$Q", "$+", "$N", "$T"};
  TempDirectory directory;
  for (const std::string& value : hostileValues) {
    for (const Place& place : places) {
      for (const std::string& code : codes) {
        SCOPED_TRACE(value + " " + place.name + " " + code);
        Scenario t;
        t.s.rc.serverHost = t.s.privatePartner = t.s.currentChannel = t.s.nickname = value;
        std::string typed = place.line;
        typed.replace(typed.find('@'), 1, code);
        const std::string expanded = expandMacros(t.s, typed);
        const std::string output = runInShell(expanded.substr(6), directory.path());
        EXPECT_FALSE(std::filesystem::exists(directory.path() / "ran")) << expanded;
        std::filesystem::remove(directory.path() / "ran");
        if (place.exact) {
          EXPECT_EQ(output, value + "|") << expanded;
        }
      }
    }
  }
}

}  // namespace
}  // namespace yarnwick::testing
