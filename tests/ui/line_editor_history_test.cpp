/*
 * Tests how Up and Down walk through the stored input lines, and how a finished line gets into
 * that store. Lines sit in slots 0 to 49 with the newest in 49, while slot 50 stays empty. Each
 * walk() runs an edit of its own, so the position passes from one step to the next only through
 * t.s.history. When a step meets an empty slot, it goes one slot further and shows a single blank,
 * whatever the slot it rests on holds. Storing a line sets the browse index back to 50.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/editor_fixture.h"
#include "ui/line_editor.h"

namespace yarnwick::testing {
namespace {

class InputHistoryWalk : public EditorTest {
 protected:
  void enter(const std::string& line) {
    t.typeKeys(line + "\r");
    // A failed ASSERT_EQ leaves only this helper; the test that called it runs on.
    ASSERT_EQ(edit(), RunEnd::Returned) << line;
    ASSERT_EQ(returned, line);
  }

  // One Up or Down as the first key of an edit; the edit then waits with
  // the recalled text, which is what row 25 shows.
  struct Shown {
    std::string line;
    int browseIndex;
    bool operator==(const Shown&) const = default;
    // GoogleTest finds this by argument-dependent lookup and uses it to print a Shown when a
    // comparison fails.
    friend void PrintTo(const Shown& shown, std::ostream* out) {
      *out << '"' << shown.line << "\" at browse index " << shown.browseIndex;
    }
  };
  Shown walk(char scanCode) {
    press(scanCode);
    const RunEnd end = edit();
    // EXPECT_EQ and not ASSERT_EQ, because the ASSERT macros need a function that returns void.
    EXPECT_EQ(end, RunEnd::ScriptExhausted) << t.screen();
    std::string shown = t.console.rowText(1, 25).substr(0, 70);
    const std::size_t marker = shown.find('+');
    // Erases from the marker to the end, which also drops the blanks that pad the row. This relies
    // on the cursor standing after the text and on the text holding no '+' itself.
    if (marker != std::string::npos) shown.erase(marker);
    return {shown, t.s.history.browseIndex};
  }

  void fillHistory() {
    for (int slot = 0; slot < 50; ++slot) t.s.history.slots[slot] = "line" + std::to_string(slot);
    t.s.history.browseIndex = 50;
  }
};

TEST_F(InputHistoryWalk, UpAtSessionStartGivesOneBlankAndIndexFortyNine) {
  EXPECT_EQ(walk(scan::kUp), (Shown{" ", 49}));
}

TEST_F(InputHistoryWalk, UpWalksBackThroughEnteredLinesThenBlanksByTwo) {
  enter("alpha");
  enter("beta");
  enter("gamma");
  EXPECT_EQ(t.s.history.slots[47], "alpha");
  EXPECT_EQ(t.s.history.slots[48], "beta");
  EXPECT_EQ(t.s.history.slots[49], "gamma");
  EXPECT_EQ(t.s.history.browseIndex, 50);

  // Below "alpha" in slot 47, Up meets the empty slot 46 and rests on 45, then passes 44 to 43 and
  // 42 to 41.
  const std::vector<Shown> expected = {
      {"gamma", 49}, {"beta", 48}, {"alpha", 47}, {" ", 45}, {" ", 43}, {" ", 41},
  };
  for (const Shown& step : expected) EXPECT_EQ(walk(scan::kUp), step);
}

TEST_F(InputHistoryWalk, OneCharacterLinesAreRecalledToo) {
  enter("A");
  enter("B");
  enter("C");
  EXPECT_EQ(walk(scan::kUp), (Shown{"C", 49}));
  EXPECT_EQ(walk(scan::kUp), (Shown{"B", 48}));
  EXPECT_EQ(walk(scan::kUp), (Shown{"A", 47}));
  EXPECT_EQ(walk(scan::kUp), (Shown{" ", 45}));
}

TEST_F(InputHistoryWalk, DownFromTheNewestWrapsToTheOldest) {
  fillHistory();
  EXPECT_EQ(walk(scan::kDown), (Shown{"line0", 0}));
  EXPECT_EQ(walk(scan::kDown), (Shown{"line1", 1}));
  t.s.history.browseIndex = 48;
  EXPECT_EQ(walk(scan::kDown), (Shown{"line49", 49}));
  // Down never reads slot 50: from 49 it goes straight to 0.
  EXPECT_EQ(walk(scan::kDown), (Shown{"line0", 0}));
}

TEST_F(InputHistoryWalk, UpFromTheOldestLandsOnTheEmptySlotFifty) {
  fillHistory();
  t.s.history.browseIndex = 1;
  EXPECT_EQ(walk(scan::kUp), (Shown{"line0", 0}));
  // Up from 0 wraps to the empty slot 50 and so moves on to 49, but shows the blank: "line49" is
  // passed over unseen.
  EXPECT_EQ(walk(scan::kUp), (Shown{" ", 49}));
  EXPECT_EQ(walk(scan::kUp), (Shown{"line48", 48}));
}

TEST_F(InputHistoryWalk, DownOverEmptySlotsStepsByTwo) {
  enter("alpha");
  enter("beta");
  // Storing left the index at 50, so Down wraps to slot 0, finds it empty and rests on 1; then 2
  // leads to 3 and 4 to 5.
  const std::vector<Shown> expected = {
      {" ", 1},
      {" ", 3},
      {" ", 5},
  };
  for (const Shown& step : expected) EXPECT_EQ(walk(scan::kDown), step);
  t.s.history.browseIndex = 45;
  EXPECT_EQ(walk(scan::kDown), (Shown{" ", 47}));
  EXPECT_EQ(walk(scan::kDown), (Shown{"alpha", 48}));
  EXPECT_EQ(walk(scan::kDown), (Shown{"beta", 49}));
}

TEST_F(InputHistoryWalk, BrowseIndexMayRestAtMinusOne) {
  t.s.history.slots[49] = "newest";
  t.s.history.browseIndex = 1;
  // Slot 0 is empty, so the extra step goes below the array. The index -1 must never be used to
  // read a slot; both directions have to leave it first.
  EXPECT_EQ(walk(scan::kUp), (Shown{" ", -1}));
  EXPECT_EQ(walk(scan::kUp), (Shown{" ", 49}));
  t.s.history.browseIndex = 1;
  EXPECT_EQ(walk(scan::kUp), (Shown{" ", -1}));
  EXPECT_EQ(walk(scan::kDown), (Shown{" ", 1}));
  t.s.history.browseIndex = -1;
  t.s.history.slots[0] = "oldest";
  EXPECT_EQ(walk(scan::kDown), (Shown{"oldest", 0}));
}

TEST_F(InputHistoryWalk, RecallReplacesTheLineBeingEdited) {
  enter("first");
  t.typeKeys("draft");
  press(scan::kUp);
  t.typeKeys("!\r");
  ASSERT_EQ(edit(), RunEnd::Returned);
  // The recall threw "draft" away and left the cursor behind "first", so "!" is appended.
  EXPECT_EQ(returned, "first!");
  EXPECT_EQ(t.s.history.slots[48], "first");
  EXPECT_EQ(t.s.history.slots[49], "first!");
}

TEST_F(InputHistoryWalk, WalkingPastTheLinesInOneEditEndsOnABlank) {
  enter("alpha");
  enter("beta");
  for (int i = 0; i < 3; ++i) press(scan::kUp);
  t.typeKeys("\r");
  ASSERT_EQ(edit(), RunEnd::Returned);
  // The three steps reach 49 (beta), 48 (alpha), then the empty 47 and on to 46. The blank shown
  // there is real text, so Enter returns and stores it.
  EXPECT_EQ(returned, " ");
  EXPECT_EQ(t.s.history.slots[49], " ");
  EXPECT_EQ(t.s.history.slots[48], "beta");
  EXPECT_EQ(t.s.history.browseIndex, 50);
}

TEST_F(InputHistoryWalk, StoringShiftsDownAndDropsTheOldest) {
  fillHistory();
  t.s.history.browseIndex = 20;
  enter("new");
  EXPECT_EQ(t.s.history.slots[0], "line1");
  EXPECT_EQ(t.s.history.slots[47], "line48");
  EXPECT_EQ(t.s.history.slots[48], "line49");
  EXPECT_EQ(t.s.history.slots[49], "new");
  EXPECT_EQ(t.s.history.slots[50], "");
  EXPECT_EQ(t.s.history.browseIndex, 50);
}

TEST_F(InputHistoryWalk, RepeatsCommandsAndBlankLinesAreStored) {
  enter("/join #pc");
  enter("/join #pc");
  enter("   ");
  EXPECT_EQ(t.s.history.slots[47], "/join #pc");
  EXPECT_EQ(t.s.history.slots[48], "/join #pc");
  EXPECT_EQ(t.s.history.slots[49], "   ");
}

TEST_F(InputHistoryWalk, FiftyOneLinesKeepTheLastFifty) {
  for (int i = 1; i <= 51; ++i) enter("entry " + std::to_string(i));
  EXPECT_EQ(t.s.history.slots[0], "entry 2");
  EXPECT_EQ(t.s.history.slots[49], "entry 51");
  EXPECT_EQ(t.s.history.slots[50], "");
}

}  // namespace
}  // namespace yarnwick::testing
