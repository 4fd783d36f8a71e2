#include "ui/input_macros.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"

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

}  // namespace
}  // namespace yarnwick::testing
