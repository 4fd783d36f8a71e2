/*
 * Checks how the three channel slots, the current channel and the slot index change as the user
 * joins, leaves and pages between channels. A table of step sequences drives the slot functions
 * directly on a fresh session and compares the state left behind. Separate tests cover what
 * appears on the screen and on the wire: the refusal of a fourth channel, and the channel listing
 * with its scrolling and starting row.
 */
#include "ui/channel_slots.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

// One step of a sequence: "join #x" and "part #x" as the server traffic
// reports the user's own joins and parts, "up" and "down" as PgUp and PgDn.
struct SlotCase {
  std::string name;
  std::vector<std::string> steps;
  std::array<std::string, 3> slots;
  std::string currentChannel;
  // Counts slots from 1; 0 means that no paging has picked a slot yet. The cases expect joins and
  // parts to leave it alone, so it can point at an emptied slot or at one other than the current
  // channel's.
  int currentSlotIndex;
  std::string switches;  // what each up or down reported, "T" or "F" in turn
};

// Applies the steps in order and returns one letter for each "up" or "down", so {"join #a", "up",
// "up"} gives "TF": the first press selects slot 1 and the second finds no other channel. A
// misspelt step fails the test but the remaining steps still run.
std::string runSteps(SessionState& s, const std::vector<std::string>& steps) {
  std::string switches;
  for (const std::string& step : steps) {
    // rfind with position 0 matches only at the start, so this is a prefix test; the channel name
    // begins after the five characters of "join ".
    if (step.rfind("join ", 0) == 0) {
      addChannel(s, step.substr(5));
    } else if (step.rfind("part ", 0) == 0) {
      removeChannel(s, step.substr(5));
    } else if (step == "up") {
      switches += selectNextChannel(s) ? "T" : "F";
    } else if (step == "down") {
      switches += selectPreviousChannel(s) ? "T" : "F";
    } else {
      ADD_FAILURE() << "unknown step " << step;
    }
  }
  return switches;
}

class ChannelSlotSequence : public ::testing::TestWithParam<SlotCase> {};

TEST_P(ChannelSlotSequence, LeavesSlotsCurrentChannelAndIndex) {
  const SlotCase& c = GetParam();
  Scenario t;
  t.startSession();
  const std::string switches = runSteps(t.s, c.steps);
  EXPECT_EQ(t.s.channels.slots, c.slots);
  EXPECT_EQ(t.s.currentChannel, c.currentChannel);
  EXPECT_EQ(t.s.channels.currentSlotIndex, c.currentSlotIndex);
  EXPECT_EQ(switches, c.switches);
}

// Each row gives a name, the steps, the three slots, the current channel, the index and the paging
// results. In LeavingCurrentPicksSlotOneWhateverTheIndex, two "up" steps move the index to 1 and
// then 2, making #b current; parting #b empties slot 2 and makes #a current, yet the index stays
// 2. Letter case matters differently in two places: a part of #pC empties the slot holding #Pc,
// but #Pc stays current because that comparison is exact.
const SlotCase kSlotCases[] = {
    {"JoinsFillSlotsInOrderAndLastIsCurrent",
     {"join #a", "join #b"},
     {"#a", "#b", ""},
     "#b",
     0,
     ""},
    {"FirstPgUpFromIndexZeroSelectsSlotOne",
     {"join #a", "join #b", "up"},
     {"#a", "#b", ""},
     "#a",
     1,
     "T"},
    {"FourthChannelChangesNothing",
     {"join #a", "join #b", "join #c", "join #d"},
     {"#a", "#b", "#c"},
     "#c",
     0,
     ""},
    {"JoinAfterPartTakesTheFreedSlot",
     {"join #a", "join #b", "join #c", "part #b", "join #d"},
     {"#a", "#d", "#c"},
     "#d",
     0,
     ""},
    {"SecondJoinOfSameChannelTakesSecondSlot",
     {"join #a", "join #a"},
     {"#a", "#a", ""},
     "#a",
     0,
     ""},
    {"LeavingCurrentPicksSlotOneWhateverTheIndex",
     {"join #a", "join #b", "join #c", "up", "up", "part #b"},
     {"#a", "", "#c"},
     "#a",
     2,
     "TT"},
    {"LeavingCurrentInSlotOnePicksSlotThree",
     {"join #a", "join #b", "join #c", "part #b", "up", "part #a"},
     {"", "", "#c"},
     "#c",
     1,
     "T"},
    {"LeavingOtherChannelOnlyEmptiesItsSlot",
     {"join #a", "join #b", "part #a"},
     {"", "#b", ""},
     "#b",
     0,
     ""},
    {"PartInOtherCaseEmptiesSlotButChannelStaysCurrent",
     {"join #Pc", "part #pC"},
     {"", "", ""},
     "#Pc",
     0,
     ""},
    {"PartInOtherCaseEmptiesOnlyTheFirstMatch",
     {"join #pc", "join #PC", "part #Pc"},
     {"", "#PC", ""},
     "#PC",
     0,
     ""},
    {"OnlyLettersAToZAreFoldedForTheSlot",
     {"join #[x]", "part #{X}"},
     {"#[x]", "", ""},
     "#[x]",
     0,
     ""},
    {"LeavingLastChannelEmptiesCurrent", {"join #a", "part #a"}, {"", "", ""}, "", 0, ""},
    {"SuccessorMustDifferExactlyFromLeftName",
     {"join #a", "join #a", "part #a"},
     {"", "#a", ""},
     "",
     0,
     ""},
    {"PartOfUnheldChannelChangesNothing", {"join #a", "part #b"}, {"#a", "", ""}, "#a", 0, ""},
    {"SingleSlotReportsFalseOnceSelected",
     {"join #a", "up", "up", "down"},
     {"#a", "", ""},
     "#a",
     1,
     "TFF"},
    {"NoSlotsFromIndexZeroReportsFalse", {"up", "down"}, {"", "", ""}, "", 0, "FF"},
    {"PgDnFromIndexZeroTriesSlotThreeFirst",
     {"join #a", "join #b", "join #c", "down"},
     {"#a", "#b", "#c"},
     "#c",
     3,
     "T"},
    {"PgDnFromIndexZeroSkipsEmptySlotThree",
     {"join #a", "join #b", "down"},
     {"#a", "#b", ""},
     "#b",
     2,
     "T"},
    {"PgDnWalksDownAndWraps",
     {"join #a", "join #b", "down", "down", "down"},
     {"#a", "#b", ""},
     "#b",
     2,
     "TTT"},
    {"PgUpSkipsEmptySlotAndWraps",
     {"join #a", "join #b", "join #c", "part #b", "up", "up", "up"},
     {"#a", "", "#c"},
     "#a",
     1,
     "TTT"},
    {"IndexOnEmptySlotMovesToNextOccupied",
     {"join #a", "join #b", "up", "part #a", "up"},
     {"", "#b", ""},
     "#b",
     2,
     "TT"},
    {"IndexOnEmptySlotWithNothingElseReportsFalse",
     {"join #a", "up", "part #a", "up", "down"},
     {"", "", ""},
     "",
     1,
     "TFF"},
};

// The row's name becomes part of the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, ChannelSlotSequence, ::testing::ValuesIn(kSlotCases),
                         [](const auto& param) { return param.param.name; });

TEST(ChannelSlots, FourthChannelIsRefusedOnScreenAndLeftOnTheWire) {
  Scenario t;
  t.startSession();
  runSteps(t.s, {"join #a", "join #b", "join #c"});
  // Shows that the three accepted joins send nothing, so the PART checked below comes from the
  // fourth.
  t.expectNothingSent();
  addChannel(t.s, "#d");
  t.expectRow(1, "*** No more channels allowed.");
  EXPECT_EQ(t.console.cursorRow(), 2);
  EXPECT_EQ(t.s.savedRow, 2);
  t.expectSent("PART #d\r");
}

// Sends the joins through the main loop as server lines. The prefix "me" matches the nickname the
// scenario sets, so they count as the user's own. The first three notices take rows 1 to 3, the
// refusal takes row 4, and the notice for #d follows on row 5 although #c stays current.
TEST(ChannelSlots, TheRefusalStaysOnTheScreenAboveTheJoinNotice) {
  Scenario t;
  t.startSession();
  t.receive(":me JOIN #a");
  t.receive(":me JOIN #b");
  t.receive(":me JOIN #c");
  t.receive(":me JOIN #d");
  t.runLoop();
  t.expectRow(3, "*** me has joined Channel #c");
  t.expectRow(4, "*** No more channels allowed.");
  t.expectRow(5, "*** me has joined Channel #d");
  EXPECT_EQ(t.s.currentChannel, "#c");
}

// The heading and three slot lines fill rows 5 to 8, an empty slot still getting its number, and
// the saved row moves on to 9. The window must span rows 1 to 23 afterwards.
TEST(ChannelSlots, ListingShowsEverySlotFromTheSavedRow) {
  Scenario t;
  t.startSession();
  runSteps(t.s, {"join #a", "join #b", "join #c", "part #b"});
  t.s.savedRow = 5;
  t.console.locate(12, 30);  // the listing does not start where the cursor stands
  listChannels(t.s);
  t.expectRow(5, "*** Active Channels");
  t.expectRow(6, "1: #a");
  t.expectRow(7, "2:");
  EXPECT_EQ(t.console.rowText(1, 7).substr(0, 3), "2: ");
  t.expectRow(8, "3: #c");
  t.expectRow(9, "");
  EXPECT_EQ(t.s.savedRow, 9);
  EXPECT_EQ(t.console.windowTop(), 1);
  EXPECT_EQ(t.console.windowBottom(), 23);
  t.expectNothingSent();
}

// Starting at row 22, the heading and three slot lines would reach row 25, but the scrolling area
// ends at row 23. The area therefore scrolls three times, leaving the listing on rows 19 to 22 and
// the saved row at 23.
TEST(ChannelSlots, ListingScrollsAtTheBottomOfTheScrollingArea) {
  Scenario t;
  t.startSession();
  addChannel(t.s, "#a");
  t.console.locate(1, 1);
  // Marks row 1 so that the check below can tell that the area really scrolled.
  t.console.print("top line", true);
  t.s.savedRow = 22;
  listChannels(t.s);
  t.expectRow(19, "*** Active Channels");
  t.expectRow(20, "1: #a");
  t.expectRow(21, "2:");
  t.expectRow(22, "3:");
  t.expectRow(23, "");
  t.expectRow(1, "");  // scrolled away
  EXPECT_EQ(t.s.savedRow, 23);
  // The status line does not scroll with the area.
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
  // Row 25 lies below the scrolling area as well, so its prompt must survive.
  t.expectRow(25, "+");
}

// A saved row of 0 is no screen row, so the listing is expected to begin on row 1 rather than at
// the cursor on row 10; its four lines then leave the saved row at 5.
TEST(ChannelSlots, ListingBeforeAnythingWasSavedStartsOnRowOne) {
  Scenario t;
  t.startSession();
  t.s.savedRow = 0;
  t.console.locate(10, 1);
  listChannels(t.s);
  t.expectRow(1, "*** Active Channels");
  t.expectRow(4, "3:");
  EXPECT_EQ(t.s.savedRow, 5);
}

}  // namespace
}  // namespace yarnwick::testing
