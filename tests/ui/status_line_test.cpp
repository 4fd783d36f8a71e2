/*
 * Tests what redrawStatusLine paints and the state it leaves behind. A test sets fields of the
 * session state and the clock, calls the redraw, then reads row 24 back from page 1 of the
 * console. The first tests pin the 80-column layout, the padding and cutting of values, the flags
 * and the time. The later ones check the surroundings: row 25 becomes the bare prompt, the
 * conversation does not scroll, and the cursor goes to the start of the saved row in a window of
 * rows 1 to 23.
 */
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

// Text attributes hold the background in the high four bits and the foreground in the low ones, so
// reverse is normal with the two swapped.
constexpr std::uint8_t kReverse = 0x70;
constexpr std::uint8_t kNormal = 0x07;

// The whole of row 24, untrimmed.
std::string statusRow(const Scenario& t) {
  return t.console.rowText(1, 24);
}

// Columns first to first + width - 1 of row 24.
std::string columns(const Scenario& t, int first, int width) {
  // Screen columns count from 1 and string offsets from 0: column 71 is offset 70.
  return statusRow(t).substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(width));
}

void setClock(Scenario& t, int hours, int minutes, int seconds) {
  // The fake clock holds seconds since midnight; 09:05:59 becomes 32400 + 300 + 59 = 32759.
  t.system.midnightOffset = hours * 3600 + minutes * 60 + seconds;
}

TEST(StatusLine, WholeRowForATypicalSession) {
  Scenario t;
  t.startSession();
  t.s.nickname = "alice";
  t.s.currentChannel = "#pc";
  t.s.privatePartner = "bob";
  setClock(t, 9, 5, 59);
  redrawStatusLine(t.s);
  // The hour is padded to two digits and the 59 seconds are dropped, not rounded up to 09:06.
  EXPECT_EQ(statusRow(t),
            " Yarnwick: alice     \xB3 Chn: #pc              \xB3 Que: bob       \xB3 "
            "\xF9I\xF9 \xB3 09:05 hrs ");
}

TEST(StatusLine, EmptyFieldsKeepLabelsAndSeparatorsInPlace) {
  Scenario t;
  t.startSession();
  t.s.nickname = "";
  t.s.insertFlag = false;
  t.s.awayFlag = true;
  t.s.recordingFlag = true;
  setClock(t, 23, 59, 0);
  redrawStatusLine(t.s);
  // Empty values still take their full width, so the separators stay in place. The flags read A
  // for away, O for overwrite and R for recording.
  EXPECT_EQ(statusRow(t),
            " Yarnwick:           \xB3 Chn:                  \xB3 Que:           \xB3 AOR \xB3 "
            "23:59 hrs ");
}

// Every column of the layout, checked against the value placed there.
struct Column {
  int first;
  std::string text;
};

TEST(StatusLine, LabelsAndSeparatorsStandInTheirColumns) {
  Scenario t;
  t.startSession();
  // All three values are longer than their fields (12 into 9, 20 into 16, 12 into 9), so a value
  // that was not cut would push everything after it out of its column.
  t.s.nickname = "nnnnnnnnnnnn";
  t.s.currentChannel = "cccccccccccccccccccc";
  t.s.privatePartner = "pppppppppppp";
  setClock(t, 14, 5, 9);
  redrawStatusLine(t.s);
  // The entries join without a gap from column 1 to 80, so a shift of one column anywhere shows
  // up.
  const Column layout[] = {
      {1, " "},  {2, "Yarnwick:"},
      {11, " "}, {12, "nnnnnnnnn"},
      {21, " "}, {22, "\xB3"},
      {23, " "}, {24, "Chn:"},
      {28, " "}, {29, std::string(16, 'c')},
      {45, " "}, {46, "\xB3"},
      {47, " "}, {48, "Que:"},
      {52, " "}, {53, "ppppppppp"},
      {62, " "}, {63, "\xB3"},
      {64, " "}, {65, "\xF9I\xF9"},
      {68, " "}, {69, "\xB3"},
      {70, " "}, {71, "14:05"},
      {76, " "}, {77, "hrs"},
      {80, " "},
  };
  for (const Column& c : layout) {
    EXPECT_EQ(columns(t, c.first, static_cast<int>(c.text.size())), c.text)
        << "column " << c.first << "\n"
        << t.screen();
  }
}

// One set of values with the exact text expected in each field, trailing blanks included.
struct FieldCase {
  std::string name;
  std::string nickname;
  std::string channel;
  std::string partner;
  std::string nicknameField;  // columns 12 to 20
  std::string channelField;   // columns 29 to 44
  std::string partnerField;   // columns 53 to 61
};

class StatusLineFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(StatusLineFields, ValuesArePaddedOrCut) {
  const FieldCase& c = GetParam();
  Scenario t;
  t.startSession();
  t.s.nickname = c.nickname;
  t.s.currentChannel = c.channel;
  t.s.privatePartner = c.partner;
  redrawStatusLine(t.s);
  EXPECT_EQ(columns(t, 12, 9), c.nicknameField);
  EXPECT_EQ(columns(t, 29, 16), c.channelField);
  EXPECT_EQ(columns(t, 53, 9), c.partnerField);
  // The blank and separator after each field show that a long value did not run over them.
  EXPECT_EQ(columns(t, 21, 2), " \xB3");
  EXPECT_EQ(columns(t, 45, 2), " \xB3");
  EXPECT_EQ(columns(t, 62, 2), " \xB3");
}

const FieldCase kFieldCases[] = {
    {"Short", "me", "#a", "b", "me       ", "#a              ", "b        "},
    {"ExactWidths", "ninechars", "#sixteen-chars-x", "partner-9", "ninechars", "#sixteen-chars-x",
     "partner-9"},
    {"OneTooLong", "tenletters", "#seventeen-chars-", "partner-10", "tenletter", "#seventeen-chars",
     "partner-1"},
    {"Empty", "", "", "", "         ", "                ", "         "},
    {"BackslashesInValuesAreText", "a\\b\\", "#\\", "\\", "a\\b\\     ", "#\\              ",
     "\\        "},
};

INSTANTIATE_TEST_SUITE_P(Values, StatusLineFields, ::testing::ValuesIn(kFieldCases),
                         [](const auto& param) { return param.param.name; });

struct FlagCase {
  bool away;
  bool insert;
  bool recording;
  std::string field;
};

TEST(StatusLine, FlagFieldTakesOneCharacterPerFlag) {
  const FlagCase cases[] = {
      {0, 1, 0, "\xF9I\xF9"}, {1, 0, 1, "AOR"},    {0, 0, 0, "\xF9O\xF9"},
      {1, 1, 1, "AIR"},       {1, 1, 0, "AI\xF9"}, {0, 1, 1, "\xF9IR"},
  };
  // A new Scenario for each case keeps the flags of one from reaching the next.
  for (const FlagCase& c : cases) {
    Scenario t;
    t.startSession();
    t.s.awayFlag = c.away;
    t.s.insertFlag = c.insert;
    t.s.recordingFlag = c.recording;
    redrawStatusLine(t.s);
    EXPECT_EQ(columns(t, 65, 3), c.field)
        << "away " << c.away << " insert " << c.insert << " recording " << c.recording;
  }
}

TEST(StatusLine, TimeFieldShowsHoursAndMinutes) {
  const struct {
    int hours, minutes, seconds;
    std::string field;
  } cases[] = {{9, 5, 59, "09:05 hrs"}, {0, 0, 0, "00:00 hrs"}, {23, 59, 59, "23:59 hrs"}};
  for (const auto& c : cases) {
    Scenario t;
    t.startSession();
    setClock(t, c.hours, c.minutes, c.seconds);
    redrawStatusLine(t.s);
    EXPECT_EQ(columns(t, 71, 9), c.field);
  }
}

TEST(StatusLine, RowTwentyFourIsReverseVideoAndRowTwentyFiveOnlyThePrompt) {
  Scenario t;
  t.startSession();
  // Old text in row 25 makes sure that the redraw really clears the row and does not just find it
  // blank.
  t.console.locate(25, 1);
  t.console.print("left over from an edit", false);
  redrawStatusLine(t.s);
  for (int column = 1; column <= TextConsole::kColumns; ++column) {
    EXPECT_EQ(t.console.cell(1, 24, column).attribute, kReverse) << "row 24 column " << column;
  }
  EXPECT_EQ(t.console.cell(1, 25, 1).glyph, '+');
  EXPECT_EQ(t.console.cell(1, 25, 1).attribute, kReverse);
  for (int column = 2; column <= TextConsole::kColumns; ++column) {
    EXPECT_EQ(t.console.cell(1, 25, column).glyph, ' ') << "row 25 column " << column;
    // The attribute counts too: a blank in reverse video would show as a lit block.
    EXPECT_EQ(t.console.cell(1, 25, column).attribute, kNormal) << "row 25 column " << column;
  }
}

// Writing the last column of a row can make a text console wrap and scroll. The texts in rows 1
// and 23, the two ends of the scrolling area, would move if that happened.
TEST(StatusLine, DrawingColumnEightyScrollsNothing) {
  Scenario t;
  t.startSession();
  t.console.locate(1, 1);
  t.console.print("first row", false);
  t.console.locate(23, 1);
  t.console.print("last row of the area", false);
  redrawStatusLine(t.s);
  t.expectRow(1, "first row");
  t.expectRow(23, "last row of the area");
  EXPECT_EQ(statusRow(t).substr(0, 11), " Yarnwick: ");
  EXPECT_EQ(statusRow(t).substr(76), "hrs ");
}

TEST(StatusLine, FirstRedrawPutsCursorHomeAndSavesIt) {
  Scenario t;
  // startSession() is left out here, so the redraw starts from the state of a new Scenario; page 1
  // is selected by hand, with the cursor away from home to make its move visible.
  t.console.selectPages(1, 1);
  t.console.locate(12, 40);
  redrawStatusLine(t.s);
  EXPECT_EQ(t.console.cursorRow(), 1);
  EXPECT_EQ(t.console.cursorColumn(), 1);
  EXPECT_EQ(t.s.savedRow, 1);
}

TEST(StatusLine, LeavesWindowColoursAndCursorForTheConversation) {
  Scenario t;
  t.startSession();
  // The saved row and the real cursor row differ on purpose: the redraw must go by the saved 17
  // and ignore row 3, column 9.
  t.s.savedRow = 17;
  t.console.locate(3, 9);
  redrawStatusLine(t.s);
  EXPECT_EQ(t.console.cursorRow(), 17);
  EXPECT_EQ(t.console.cursorColumn(), 1);
  EXPECT_EQ(t.console.windowTop(), 1);
  EXPECT_EQ(t.console.windowBottom(), 23);
  // The next output continues there in normal colours.
  t.console.print("next", true);
  t.expectRow(17, "next");
  EXPECT_EQ(t.console.cell(1, 17, 1).attribute, kNormal);
  // Printing moves the cursor but not the saved row, so another redraw now would go back to row
  // 17.
  EXPECT_EQ(t.s.savedRow, 17);
}

// A nickname change sets the saved row alone; the redraw returns to the
// start of that row.
TEST(StatusLine, ARowSavedAloneIsWhereTheCursorReturns) {
  Scenario t;
  t.startSession();
  // Column 30 shows that only a row is remembered; the cursor comes back in column 1.
  t.console.locate(12, 30);
  t.s.savedRow = 6;
  redrawStatusLine(t.s);
  EXPECT_EQ(t.s.savedRow, 6);
  EXPECT_EQ(t.console.cursorRow(), 6);
  EXPECT_EQ(t.console.cursorColumn(), 1);
}

}  // namespace
}  // namespace yarnwick::testing
