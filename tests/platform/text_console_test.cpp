/*
 * Runs a TextConsole against a scripted keyboard and clock and checks what it leaves behind: row
 * text, cell colours, cursor, window, pages, revision count and the keys it hands back. Each case
 * builds a fresh Bench, so no screen state passes from one case to the next. Errors land in a list
 * of numbers instead of stopping the run, so a test makes the call first and then looks at both
 * the list and the unchanged state. The order of the set-up calls matters: setting a window sends
 * the cursor to its top left, so any placing of the cursor has to follow it.
 */
#include "platform/text_console.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/recorded_faults.h"
#include "support/scripted_platform.h"

namespace yarnwick::testing {
namespace {

// Pads to two digits, so the labels of rows 1 to 25 are all three characters long ("r05", "r24").
// Expected texts such as "x10" count on that width.
std::string label(int r) {
  return r < 10 ? "r0" + std::to_string(r) : "r" + std::to_string(r);
}

// A console on a scripted keyboard whose errors are collected, not handled.
struct Bench {
  // The row without its trailing blanks.
  std::string row(int r, int page = 0) const {
    // The console takes the page first and the row second, the reverse of this helper.
    std::string text = console.rowText(page, r);
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased
    // and the result is "". Blanks a test expects at the end of a row therefore cannot be seen
    // through this helper.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // Writes "rNN" at the start of every row 1 to 25, leaving the window 1-24.
  void labelRows() {
    for (int r = 1; r <= 25; ++r) {
      // Rows 1 to 25 all have to lie inside the window while they are labelled. The call also
      // homes the cursor, which is why locate comes after it.
      console.setWindow(1, 25);
      console.locate(r, 1);
      console.print(label(r), false);
    }
    // Leaves the cursor at row 1, column 1 as well, so callers place it again themselves.
    console.setWindow(1, 24);
  }

  // Members are built in the order they are declared: the keyboard needs the clock, and the
  // console needs the relay and the keyboard, so the console has to stay last.
  RecordedFaults faults;
  ScriptClock clock;
  ScriptedKeyboard keyboard{clock};
  TextConsole console{faults.relay, keyboard};
};

// One call of print. Splitting a text over two of these is not the same as joining it, because the
// check whether a text fits is made per call.
struct Print {
  std::string text;
  bool lineEnd;
};

struct WrapCase {
  const char* what;
  int row, column;  // where the cursor starts (window 1 to 24)
  std::vector<Print> prints;
  // Row number and expected text without trailing blanks; rows that are not listed go unchecked.
  std::vector<std::pair<int, std::string>> rows;
  int cursorRow, cursorColumn;
};

// Writing column 80 does not move the cursor on: it still reports column 80 and the wrap waits for
// what comes next, so a line end then moves one row, not two. A text that starts past column 1 and
// is longer than the rest of its row moves to a new row first. From column 75 there are 80 - 75 +
// 1 = 6 places: "123456" stays, while "1234567" starts on row 2 and leaves the cursor in column 8.
// At column 1 a long text starts where it is, so 100 characters fill row 3 and put 20 on row 4.
TEST(TextConsole, WrapAndTheLineEndThatComesFirst) {
  const std::string a80(80, 'a');
  const std::vector<WrapCase> cases = {
      {"80 characters and a line end fill one row", 1, 1, {{a80, true}}, {{1, a80}, {2, ""}}, 2, 1},
      {"column 80 written leaves the cursor pending on its row",
       1,
       1,
       {{a80, false}},
       {{1, a80}, {2, ""}},
       1,
       80},
      {"the pending cursor wraps with the next character",
       1,
       1,
       {{a80, false}, {"b", false}},
       {{1, a80}, {2, "b"}},
       2,
       2},
      {"a line end after a pending cursor moves one row only",
       1,
       1,
       {{a80, false}, {"", true}},
       {{1, a80}, {2, ""}, {3, ""}},
       2,
       1},
      {"81 characters at column 1 wrap one",
       1,
       1,
       {{a80 + "b", false}},
       {{1, a80}, {2, "b"}},
       2,
       2},
      {"a text that fits the rest of the row stays on it",
       1,
       75,
       {{"123456", false}},
       {{1, std::string(74, ' ') + "123456"}, {2, ""}},
       1,
       80},
      {"a text one longer than the rest starts on a new row",
       1,
       75,
       {{"1234567", false}},
       {{1, ""}, {2, "1234567"}},
       2,
       8},
      {"at column 1 a long text starts in place",
       3,
       1,
       {{std::string(100, 'x'), false}},
       {{2, ""}, {3, std::string(80, 'x')}, {4, std::string(20, 'x')}},
       4,
       21},
      {"with the cursor past column 1 the check counts the whole text",
       1,
       2,
       {{std::string(79, 'y'), false}, {"zz", false}},
       {{1, " " + std::string(79, 'y')}, {2, "zz"}},
       2,
       3},
      {"an empty text with a line end is a bare line end",
       5,
       10,
       {{"", true}},
       {{5, ""}, {6, ""}},
       6,
       1},
  };
  for (const WrapCase& c : cases) {
    Bench b;
    b.console.locate(c.row, c.column);
    for (const Print& p : c.prints) b.console.print(p.text, p.lineEnd);
    for (const auto& [r, text] : c.rows) EXPECT_EQ(b.row(r), text) << c.what << ", row " << r;
    EXPECT_EQ(b.console.cursorRow(), c.cursorRow) << c.what;
    EXPECT_EQ(b.console.cursorColumn(), c.cursorColumn) << c.what;
    EXPECT_TRUE(b.faults.numbers.empty()) << c.what;
  }
}

// A line end on the bottom row moves the window's rows up by one and blanks the bottom one, while
// rows outside keep their labels.
TEST(TextConsole, LineEndAtTheBottomScrollsTheWindowOnly) {
  struct Case {
    int top, bottom;
  };
  for (const Case c : {Case{1, 24}, Case{1, 23}, Case{5, 9}, Case{12, 13}}) {
    Bench b;
    b.labelRows();
    b.console.setWindow(c.top, c.bottom);
    b.console.locate(c.bottom, 1);
    b.console.print("new", true);
    const std::string where = std::to_string(c.top) + "-" + std::to_string(c.bottom);
    for (int r = 1; r <= 25; ++r) {
      std::string expected = label(r);
      // For window 5-9, rows 5 to 7 take the labels r06 to r08, row 8 holds "new" and row 9 is
      // blank. For 12-13 no row meets this condition, since the old row 12 is pushed out and "new"
      // takes its place.
      if (r >= c.top && r < c.bottom - 1) expected = label(r + 1);
      if (r == c.bottom - 1) expected = "new";
      if (r == c.bottom) expected = "";
      EXPECT_EQ(b.row(r), expected) << "window " << where << ", row " << r;
    }
    EXPECT_EQ(b.console.cursorRow(), c.bottom) << where;
    EXPECT_EQ(b.console.cursorColumn(), 1) << where;
  }
}

TEST(TextConsole, LineEndAboveTheBottomDoesNotScroll) {
  Bench b;
  b.labelRows();
  b.console.setWindow(1, 23);
  b.console.locate(10, 1);
  b.console.print("x", true);
  EXPECT_EQ(b.row(1), "r01");
  // The "x" replaces the "r" of "r10" and the line end leaves the "10" standing.
  EXPECT_EQ(b.row(10), "x10");
  EXPECT_EQ(b.console.cursorRow(), 11);
}

// A printed line leaves nothing of an older, longer one to its right; the
// plain print with a line end keeps it (a line end moves, it does not erase).
TEST(TextConsole, APrintedLineBlanksWhatAnOlderOneLeftOnItsRow) {
  struct Case {
    const char* what;
    // From column 3 the two o's to the left survive, giving "ooxy"; the blanking begins behind the
    // new text and runs to the end of the row.
    int column;  // where the line starts on row 10, which holds 60 o's
    std::string text;
    std::string row10, row11;
    int cursorRow;
  };
  const std::string o60(60, 'o');
  // With 100 characters, 80 fill row 10 and 20 go over the label on row 11, so the cursor ends on
  // row 12. With exactly 80 the cursor is still pending on row 10, so the line end steps to row 11
  // and must not blank it: "r11" stays.
  const std::vector<Case> cases = {
      {"a short line over a long one", 1, "xy", "xy", "r11", 11},
      {"an empty line blanks the whole row", 1, "", "", "r11", 11},
      {"a line from the middle of the row", 3, "xy", "ooxy", "r11", 11},
      {"a wrapped line blanks only behind its last part", 1, std::string(100, 'a'),
       std::string(80, 'a'), std::string(20, 'a'), 12},
      {"a line filling the row leaves the next row alone", 1, std::string(80, 'b'),
       std::string(80, 'b'), "r11", 11},
  };
  for (const Case& c : cases) {
    Bench b;
    b.labelRows();
    b.console.setWindow(1, 23);
    b.console.locate(10, 1);
    // Sixty characters also cover the three of the label, so row 10 holds nothing but o's before
    // the line is printed.
    b.console.print(o60, false);
    b.console.locate(10, c.column);
    b.console.printLine(c.text);
    EXPECT_EQ(b.row(10), c.row10) << c.what;
    EXPECT_EQ(b.row(11), c.row11) << c.what;
    EXPECT_EQ(b.console.cursorRow(), c.cursorRow) << c.what;
    EXPECT_EQ(b.console.cursorColumn(), 1) << c.what;
    EXPECT_TRUE(b.faults.numbers.empty()) << c.what;
  }
}

TEST(TextConsole, APrintedLineAtTheBottomScrollsLikeALineEnd) {
  Bench b;
  b.labelRows();
  b.console.setWindow(1, 23);
  b.console.locate(23, 1);
  b.console.printLine("last");
  // Row 21 now shows what row 22 held, and row 24, just below the window, has not moved.
  EXPECT_EQ(b.row(21), "r22");
  EXPECT_EQ(b.row(22), "last");
  EXPECT_EQ(b.row(23), "");
  EXPECT_EQ(b.row(24), "r24");
  EXPECT_EQ(b.console.cursorRow(), 23);
}

// A status row has to accept all 80 columns without scrolling itself away: the cursor stays
// pending at column 80 and rows 23 and 25 keep their labels.
TEST(TextConsole, OneRowWindowTakesAFullRowWithoutWrapOrScroll) {
  Bench b;
  b.labelRows();
  const std::string status(80, 's');
  b.console.setWindow(24, 24);
  b.console.print(status, false);
  EXPECT_EQ(b.row(23), "r23");
  EXPECT_EQ(b.row(24), status);
  EXPECT_EQ(b.row(25), "r25");
  EXPECT_EQ(b.console.cursorRow(), 24);
  EXPECT_EQ(b.console.cursorColumn(), 80);
  // Setting the next one-row window leaves row 24 as written.
  b.console.setWindow(25, 25);
  // Without this the "+" would replace just the first character of "r25" and the row would read
  // "+25".
  b.console.clearWindow();
  b.console.print("+", false);
  EXPECT_EQ(b.row(24), status);
  EXPECT_EQ(b.row(25), "+");
  EXPECT_EQ(b.console.cursorColumn(), 2);
}

// With a single row, top and bottom are the same, so the scroll throws out the "abc" just printed
// and leaves the row blank.
TEST(TextConsole, LineEndInAOneRowWindowBlanksThatRowAlone) {
  Bench b;
  b.labelRows();
  b.console.setWindow(25, 25);
  b.console.print("abc", true);
  EXPECT_EQ(b.row(24), "r24");
  EXPECT_EQ(b.row(25), "");
  EXPECT_EQ(b.console.cursorRow(), 25);
}

// Row 25 can be reached although the window ends at 23, and no line end there may scroll the
// window or leave the row.
TEST(TextConsole, RowBelowTheWindowIsWrittenWithoutScrollingAnything) {
  Bench b;
  b.labelRows();
  b.console.setWindow(1, 23);
  b.console.locate(25, 1);
  b.console.print(std::string(80, 'e'), false);
  b.console.print("", true);
  b.console.locate(25, 70);
  // Columns 70 to 80 give 11 places for 12 characters, so the text begins anew at column 1 of the
  // same row. It covers the first 12 e's and 80 - 12 = 68 remain.
  b.console.print("0123456789+!", false);  // does not fit: the line end stays on row 25
  for (int r = 1; r <= 24; ++r) EXPECT_EQ(b.row(r), label(r)) << "row " << r;
  EXPECT_EQ(b.row(25), "0123456789+!" + std::string(68, 'e'));
  EXPECT_EQ(b.console.cursorRow(), 25);
}

struct ControlCase {
  const char* what;
  int row, column;   // where the cursor starts; the window is rows 3 to 6
  std::string text;  // printed over rows already holding "XXXXXXXXXX"
  std::vector<std::pair<int, std::string>> rows;
  int cursorRow, cursorColumn;
};

// The rows start out full of X's so that a moving byte can be told from an erasing one: 29 leaves
// the characters it passes, 8 turns them into blanks. The labels on rows 2 and 7 show that
// clearing and moving stop at the window's edges.
TEST(TextConsole, ControlBytesAct) {
  const std::string x10(10, 'X');
  // Some literals are split in two because a hex escape takes in all hex digits that follow it:
  // "\x07c" would be the single character 0x7C. Tab stops lie at columns 1, 9, 17 and so on. After
  // "abcdefgh" the cursor is in column 9, so the tab blanks 9 to 16, the z lands in 17 and the
  // cursor in 18.
  const std::vector<ControlCase> cases = {
      {"7 rings and writes nothing",
       3,
       1,
       "ab\x07"
       "c",
       {{3, "abcXXXXXXX"}},
       3,
       4},
      {"8 erases to the left and moves onto it", 3, 1, "abc\x08", {{3, "ab XXXXXXX"}}, 3, 3},
      {"8 twice, then a character", 3, 1, "abc\x08\x08z", {{3, "az XXXXXXX"}}, 3, 3},
      {"8 in column 1 does nothing", 3, 1, "\x08", {{3, x10}}, 3, 1},
      {"9 blanks up to column 9", 3, 1, "\tz", {{3, "        zX"}}, 3, 10},
      {"9 from column 8 goes to 9", 3, 1, "abcdefg\tz", {{3, "abcdefg zX"}}, 3, 10},
      {"9 from column 9 goes to 17", 3, 1, "abcdefgh\tz", {{3, "abcdefgh        z"}}, 3, 18},
      {"10 is a line end", 3, 1, "ab\ncd", {{3, "abXXXXXXXX"}, {4, "cdXXXXXXXX"}}, 4, 3},
      {"13 is a line end too", 3, 1, "ab\rcd", {{3, "abXXXXXXXX"}, {4, "cdXXXXXXXX"}}, 4, 3},
      {"11 goes to the window's top left", 5, 4, "\x0bz", {{3, "zXXXXXXXXX"}, {5, x10}}, 3, 2},
      {"12 clears the window",
       5,
       4,
       "\x0cz",
       {{2, "r02"}, {3, "z"}, {4, ""}, {6, ""}, {7, "r07"}},
       3,
       2},
      {"28 moves right",
       3,
       1,
       "ab\x1c\x1c"
       "c",
       {{3, "abXXcXXXXX"}},
       3,
       6},
      {"28 stops at column 80", 3, 78, "\x1c\x1c\x1c", {}, 3, 80},
      {"29 moves left", 3, 1, "abc\x1d\x1dz", {{3, "azcXXXXXXX"}}, 3, 3},
      {"29 stops at column 1",
       3,
       1,
       "\x1d"
       "z",
       {{3, "zXXXXXXXXX"}},
       3,
       2},
      {"30 moves up",
       4,
       3,
       "\x1e"
       "z",
       {{3, "XXzXXXXXXX"}, {4, x10}},
       3,
       4},
      {"30 stops at the window's top",
       3,
       3,
       "\x1e"
       "z",
       {{2, "r02"}, {3, "XXzXXXXXXX"}},
       3,
       4},
      {"31 moves down", 5, 3, "\x1fz", {{5, x10}, {6, "XXzXXXXXXX"}}, 6, 4},
      {"31 stops at the window's bottom", 6, 3, "\x1fz", {{6, "XXzXXXXXXX"}, {7, "r07"}}, 6, 4},
  };
  for (const ControlCase& c : cases) {
    Bench b;
    b.labelRows();
    b.console.setWindow(1, 24);
    for (int r = 3; r <= 6; ++r) {
      b.console.locate(r, 1);
      b.console.print(x10, false);
    }
    b.console.setWindow(3, 6);
    b.console.locate(c.row, c.column);
    // The difference is compared, not the total, so bells from the set-up would not count.
    const std::uint64_t bellsBefore = b.console.bells();
    b.console.print(c.text, false);
    for (const auto& [r, text] : c.rows) EXPECT_EQ(b.row(r), text) << c.what << ", row " << r;
    EXPECT_EQ(b.console.cursorRow(), c.cursorRow) << c.what;
    EXPECT_EQ(b.console.cursorColumn(), c.cursorColumn) << c.what;
    // Derived from the text itself, so the cases without byte 7 also check that the console stays
    // silent, for example when 8 finds nothing to erase.
    const bool rings = c.text.find('\x07') != std::string::npos;
    EXPECT_EQ(b.console.bells() - bellsBefore, rings ? 1u : 0u) << c.what;
  }
}

// Here the control byte is part of the same print as the 80 characters before it, so it meets the
// cursor while the wrap is still pending. 8 and 29 act on column 80 itself and do not go to 79; 28
// leaves the wrap pending; a tab wraps first and then blanks columns 1 to 8 of row 2.
TEST(TextConsole, ControlBytesAtThePendingColumn) {
  struct Case {
    const char* what;
    std::string text;  // printed from column 1 of row 1
    std::string row1, row2;
    int cursorRow, cursorColumn;
  };
  const std::string a79(79, 'a');
  const std::string a80(80, 'a');
  const std::vector<Case> cases = {
      {"8 erases column 80", a80 + "\x08", a79, "", 1, 80},
      {"8 then a character rewrites column 80", a80 + "\x08z", a79 + "z", "", 1, 80},
      {"9 goes on from the next row", a80 + "\tz", a80, "        z", 2, 10},
      {"29 goes back onto column 80", a80 + "\x1dz", a79 + "z", "", 1, 80},
      {"28 stays pending", a80 + "\x1cz", a80, "z", 2, 2},
  };
  for (const Case& c : cases) {
    Bench b;
    b.console.print(c.text, false);
    EXPECT_EQ(b.row(1), c.row1) << c.what;
    EXPECT_EQ(b.row(2), c.row2) << c.what;
    EXPECT_EQ(b.console.cursorRow(), c.cursorRow) << c.what;
    EXPECT_EQ(b.console.cursorColumn(), c.cursorColumn) << c.what;
  }
}

// The same bytes in a print of their own find no room left on the row, so the cursor moves to row
// 2 before they act. 8 and 29 are then in column 1 and do nothing, and row 1 keeps all 80
// characters.
TEST(TextConsole, TextAfterAPendingCursorStartsOnTheNextRow) {
  for (const std::string text : {"z", "\x08", "\x1d"}) {
    Bench b;
    b.console.print(std::string(80, 'a'), false);
    b.console.print(text, false);
    EXPECT_EQ(b.row(1), std::string(80, 'a'));
    EXPECT_EQ(b.console.cursorRow(), 2);
    EXPECT_EQ(b.console.cursorColumn(), text == "z" ? 2 : 1);
  }
}

// The next tab stop after 77 would be column 81. The tab blanks 77 to 80 and stays pending, which
// shows when the "z" comes out on row 2.
TEST(TextConsole, TabFromColumn77FillsTheRowAndLeavesTheCursorPending) {
  Bench b;
  b.console.locate(1, 77);
  b.console.print("\t", false);
  EXPECT_EQ(b.console.cursorRow(), 1);
  b.console.print("z", false);
  EXPECT_EQ(b.row(2), "z");
}

TEST(TextConsole, EveryOtherByteShowsAsItsGlyph) {
  // A list of characters, not a literal; the bytes named here are skipped below because they act
  // instead of showing.
  const std::string acting = {7, 8, 9, 10, 11, 12, 13, 28, 29, 30, 31};
  int glyphs = 0;
  for (int value = 0; value < 256; ++value) {
    const char byte = static_cast<char>(value);
    if (acting.find(byte) != std::string::npos) continue;
    Bench b;
    b.console.locate(2, 5);
    b.console.print(std::string(1, byte), false);
    // The cell is read directly because row() would trim a blank. The comparison is with 0 to 255,
    // so a byte from 128 up must not come back negative.
    EXPECT_EQ(b.console.cell(0, 2, 5).glyph, value) << "byte " << value;
    EXPECT_EQ(b.console.cursorColumn(), 6) << "byte " << value;
    EXPECT_EQ(b.console.cursorRow(), 2) << "byte " << value;
    ++glyphs;
  }
  // 256 values less the 11 acting ones; guards against the loop skipping more than intended.
  EXPECT_EQ(glyphs, 245);
}

// The attribute holds the background in its high four bits and the foreground in its low four:
// colours 0 on 7 give 0x70, and 14 on 1 give 0x1E. Cells written earlier keep the colours they
// had.
TEST(TextConsole, ColoursApplyToLaterOutputAndClearing) {
  Bench b;
  b.console.print("n", false);
  b.console.setColors(0, 7);
  b.console.print("r\t", false);
  EXPECT_EQ(b.console.cell(0, 1, 1).attribute, 0x07);
  EXPECT_EQ(b.console.cell(0, 1, 2).attribute, 0x70);
  // The "r" is in column 2, so the tab blanks 3 to 8 in the new colours and does not touch column
  // 9.
  EXPECT_EQ(b.console.cell(0, 1, 8).attribute, 0x70);  // tab blanks
  EXPECT_EQ(b.console.cell(0, 1, 9).attribute, 0x07);
  b.console.setColors(14, 1);
  b.console.setWindow(5, 6);
  b.console.clearWindow();
  EXPECT_EQ(b.console.cell(0, 5, 1).attribute, 0x1E);
  EXPECT_EQ(b.console.cell(0, 6, 80).attribute, 0x1E);
  EXPECT_EQ(b.console.cell(0, 4, 1).attribute, 0x07);
  EXPECT_EQ(b.console.cell(0, 7, 1).attribute, 0x07);
  EXPECT_EQ(b.console.cursorRow(), 5);
}

// With the window at 3 to 10, the rows allowed are those and row 25; row 24 is refused.
TEST(TextConsole, PlacingTheCursorOutsideTheWindowIsError5) {
  struct Case {
    int row, column;
    bool allowed;
  };
  const Case cases[] = {
      {3, 1, true},   {10, 80, true}, {25, 1, true},  {25, 80, true},
      {2, 1, false},  {11, 1, false}, {24, 1, false}, {3, 0, false},
      {3, 81, false}, {0, 1, false},  {26, 1, false}, {-1, 5, false},
  };
  for (const Case& c : cases) {
    Bench b;
    b.console.setWindow(3, 10);
    // A position that differs from the window's home, so that a refused call can be seen to leave
    // the cursor alone.
    b.console.locate(4, 7);
    b.console.locate(c.row, c.column);
    const std::string where = std::to_string(c.row) + "," + std::to_string(c.column);
    if (c.allowed) {
      EXPECT_TRUE(b.faults.numbers.empty()) << where;
      EXPECT_EQ(b.console.cursorRow(), c.row) << where;
      EXPECT_EQ(b.console.cursorColumn(), c.column) << where;
    } else {
      EXPECT_EQ(b.faults.numbers, std::vector<int>{5}) << where;
      EXPECT_EQ(b.console.cursorRow(), 4) << where;  // a failing call has no effect
      EXPECT_EQ(b.console.cursorColumn(), 7) << where;
    }
  }
}

// The top may equal the bottom but not exceed it. An accepted window homes the cursor; a refused
// one changes neither window nor cursor.
TEST(TextConsole, WindowMustLieWithinRows1To25) {
  struct Case {
    int top, bottom;
    bool allowed;
  };
  const Case cases[] = {
      {1, 25, true}, {25, 25, true}, {1, 1, true},    {3, 3, true},   {0, 5, false},
      {5, 4, false}, {1, 26, false}, {26, 26, false}, {-2, 3, false},
  };
  for (const Case& c : cases) {
    Bench b;
    b.console.setWindow(4, 8);
    b.console.locate(6, 9);
    b.console.setWindow(c.top, c.bottom);
    const std::string where = std::to_string(c.top) + "-" + std::to_string(c.bottom);
    if (c.allowed) {
      EXPECT_TRUE(b.faults.numbers.empty()) << where;
      EXPECT_EQ(b.console.windowTop(), c.top) << where;
      EXPECT_EQ(b.console.windowBottom(), c.bottom) << where;
      EXPECT_EQ(b.console.cursorRow(), c.top) << where;
      EXPECT_EQ(b.console.cursorColumn(), 1) << where;
    } else {
      EXPECT_EQ(b.faults.numbers, std::vector<int>{5}) << where;
      EXPECT_EQ(b.console.windowTop(), 4) << where;
      EXPECT_EQ(b.console.windowBottom(), 8) << where;
      EXPECT_EQ(b.console.cursorRow(), 6) << where;
      EXPECT_EQ(b.console.cursorColumn(), 9) << where;
    }
  }
}

TEST(TextConsole, StartsWithWindow1To24AndTheCursorHome) {
  Bench b;
  EXPECT_EQ(b.console.windowTop(), 1);
  EXPECT_EQ(b.console.windowBottom(), 24);
  EXPECT_EQ(b.console.cursorRow(), 1);
  EXPECT_EQ(b.console.cursorColumn(), 1);
  EXPECT_EQ(b.console.activePage(), 0);
  EXPECT_EQ(b.console.shownPage(), 0);
  // The far corner of the second page: it too starts out blank in 7 on 0.
  EXPECT_EQ(b.console.cell(1, 25, 80).glyph, ' ');
  EXPECT_EQ(b.console.cell(1, 25, 80).attribute, 0x07);
}

TEST(TextConsole, EachPageKeepsItsCursorAndOutputGoesToTheActivePage) {
  Bench b;
  b.console.print("zero", false);
  b.console.selectPages(1, 1);
  EXPECT_EQ(b.console.cursorRow(), 1);
  EXPECT_EQ(b.console.cursorColumn(), 1);
  b.console.locate(7, 3);
  b.console.print("one", false);
  b.console.selectPages(0, 1);  // write page 0 while page 1 shows
  EXPECT_EQ(b.console.cursorRow(), 1);
  // Column 5 is where "zero" left page 0; the work on page 1 in between has not moved it.
  EXPECT_EQ(b.console.cursorColumn(), 5);
  b.console.print("!", false);
  b.console.selectPages(1, 1);
  EXPECT_EQ(b.console.cursorRow(), 7);
  EXPECT_EQ(b.console.cursorColumn(), 6);
  EXPECT_EQ(b.row(1, 0), "zero!");
  EXPECT_EQ(b.row(7, 1), "  one");
  EXPECT_EQ(b.row(1, 1), "");
  // Asks for the cursor of page 0 while page 1 is active.
  EXPECT_EQ(b.console.cursorRow(0), 1);
  EXPECT_EQ(b.console.cursorColumn(0), 6);
}

TEST(TextConsole, ChangingEitherPageResetsTheWindow) {
  struct Case {
    int active, shown;
    bool resets;
  };
  // From active 1, shown 1 with the window at rows 1 to 23.
  const Case cases[] = {{1, 1, false}, {0, 1, true}, {1, 0, true}, {0, 0, true}};
  for (const Case& c : cases) {
    Bench b;
    b.console.selectPages(1, 1);
    // The bottom differs from the default 24, so a reset can be told from a window left as it was.
    b.console.setWindow(1, 23);
    b.console.locate(12, 4);
    b.console.selectPages(c.active, c.shown);
    const std::string which = std::to_string(c.active) + "," + std::to_string(c.shown);
    EXPECT_EQ(b.console.windowTop(), 1) << which;
    EXPECT_EQ(b.console.windowBottom(), c.resets ? 24 : 23) << which;
    EXPECT_EQ(b.console.activePage(), c.active) << which;
    EXPECT_EQ(b.console.shownPage(), c.shown) << which;
    EXPECT_TRUE(b.faults.numbers.empty()) << which;
  }
}

// The pair is taken whole or not at all: in {-1, 1} the shown page is valid, yet it stays 0.
TEST(TextConsole, PagesOtherThan0And1AreError5) {
  for (const auto& [active, shown] : {std::pair{2, 0}, {0, 2}, {-1, 1}}) {
    Bench b;
    b.console.selectPages(active, shown);
    EXPECT_EQ(b.faults.numbers, std::vector<int>{5});
    EXPECT_EQ(b.console.activePage(), 0);
    EXPECT_EQ(b.console.shownPage(), 0);
  }
}

TEST(TextConsole, RevisionGrowsWithWhatThePagesShow) {
  Bench b;
  std::uint64_t last = b.console.revision();
  // Moves the mark forward at each check, so growth is measured from the check before. How far the
  // number grows is left open.
  auto grew = [&] {
    const bool g = b.console.revision() > last;
    last = b.console.revision();
    return g;
  };
  b.console.print("a", false);
  EXPECT_TRUE(grew());
  b.console.clearWindow();
  EXPECT_TRUE(grew());
  b.console.selectPages(0, 1);
  EXPECT_TRUE(grew());
  // Page 0 is written while page 1 shows, and the count must grow all the same.
  b.console.print("\x0c", false);
  EXPECT_TRUE(grew());
}

// Collects keys until a read comes back empty. An extended key is two characters long and appears
// as its second byte in decimal, so F2 reads "<60>". The limit ends the loop if the console never
// runs dry.
std::string drain(TextConsole& console, int limit = 40) {
  std::string keys;
  for (int i = 0; i < limit; ++i) {
    const std::string key = console.readKey();
    if (key.empty()) break;
    keys += key.size() == 1 ? key : "<" + std::to_string(key[1]) + ">";
  }
  return keys;
}

// The "x" pressed after each function key shows that the text comes out completely before the next
// key, and that nothing follows it. Of the 20 letters in the cut case, a to o are typed, which
// makes 15.
TEST(TextConsole, FunctionKeyTextsAreTypedOneCharacterPerRead) {
  struct Case {
    const char* what;
    int key;
    std::string text;
    std::string typed;  // what the reads give for that key, then "x"
  };
  const std::vector<Case> cases = {
      {"a text", 1, "/join #pc\r", "/join #pc\rx"},
      {"F10", 10, "/quit", "/quitx"},
      {"cut to 15 characters", 3, "abcdefghijklmnopqrst", "abcdefghijklmnox"},
      {"an empty text leaves the plain key", 2, "", "<60>x"},
      {"a single character", 5, "?", "?x"},
  };
  for (const Case& c : cases) {
    Bench b;
    b.console.setFunctionKeyText(c.key, c.text);
    // Function keys have consecutive codes, so key 10 is kF1 + 9.
    b.keyboard.press(extendedKey(static_cast<char>(scan::kF1 + c.key - 1)));
    b.keyboard.press("x");
    EXPECT_EQ(drain(b.console), c.typed) << c.what;
    EXPECT_TRUE(b.faults.numbers.empty()) << c.what;
  }
}

TEST(TextConsole, KeysWithoutTextsPassThrough) {
  Bench b;
  b.console.setFunctionKeyText(1, "F1TEXT");
  b.keyboard.press(extendedKey(scan::kF1 + 1));
  b.keyboard.press(extendedKey(scan::kAltQ));
  b.keyboard.press(extendedKey(scan::kUp));
  b.keyboard.press("q");
  EXPECT_EQ(drain(b.console), "<60><16><72>q");
  EXPECT_EQ(b.console.readKey(), "");
}

TEST(TextConsole, FunctionKeyNumbersOutside1To10AreError5) {
  for (int key : {0, 11, -1}) {
    Bench b;
    b.console.setFunctionKeyText(key, "x");
    EXPECT_EQ(b.faults.numbers, std::vector<int>{5}) << key;
  }
}

TEST(TextConsole, WaitForKeyLeavesTheKeyForTheNextRead) {
  Bench b;
  b.keyboard.press("k", 3.0);
  // A read does not wait: the key is not due until 3.0, so the result is empty.
  EXPECT_EQ(b.console.readKey(), "");
  b.console.waitForKey();
  // The wait has moved the scripted clock to the moment of the key press.
  EXPECT_DOUBLE_EQ(b.clock.now, 3.0);
  EXPECT_EQ(b.console.readKey(), "k");
  EXPECT_EQ(b.console.readKey(), "");
}

TEST(TextConsole, WaitForKeyReturnsAtOnceWhileAFunctionKeyTextIsBeingTyped) {
  Bench b;
  b.console.setFunctionKeyText(4, "ab");
  b.keyboard.press(extendedKey(scan::kF1 + 3));
  EXPECT_EQ(b.console.readKey(), "a");
  b.console.waitForKey();  // the scripted keyboard has nothing left and would end the run
  EXPECT_EQ(b.console.readKey(), "b");
  // Once "b" has been read the text is used up, so this wait does go to the keyboard and runs into
  // the end of the script.
  EXPECT_THROW(b.console.waitForKey(), ScriptExhausted);
}

TEST(TextConsole, ReadTypedLineEchoesAndEndsWithEnter) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    std::string line;
    std::string shown;  // row 1 afterwards
  };
  // Backspace removes typed characters and stops at the prompt. "Enter alone" shows "Nick?"
  // because row() trims the prompt's last blank. Byte 0x82 has to be accepted even where char is
  // signed and its value is negative.
  const std::vector<Case> cases = {
      {"plain", {"j", "o", "e", "\r"}, "joe", "Nick? joe"},
      {"Enter alone", {"\r"}, "", "Nick?"},
      {"Backspace", {"j", "x", "\b", "o", "\r"}, "jo", "Nick? jo"},
      {"Backspace on nothing keeps the prompt", {"\b", "\b", "a", "\r"}, "a", "Nick? a"},
      {"extended keys are not typed", {"a", extendedKey(scan::kLeft), "b", "\r"}, "ab", "Nick? ab"},
      {"control keys are not typed", {"a", "\t", "\x1b", "b", "\r"}, "ab", "Nick? ab"},
      {"code page bytes are", {"\x82", "\r"}, "\x82", "Nick? \x82"},
  };
  for (const Case& c : cases) {
    Bench b;
    double at = 1.0;
    // The keys come one second apart, the first at 2.0, so the console has to wait for each of
    // them.
    for (const std::string& k : c.keys) b.keyboard.press(k, at += 1.0);
    EXPECT_EQ(b.console.readTypedLine("Nick? "), c.line) << c.what;
    EXPECT_EQ(b.row(1), c.shown) << c.what;
    EXPECT_EQ(b.console.cursorRow(), 2) << c.what;
    EXPECT_EQ(b.console.cursorColumn(), 1) << c.what;
    EXPECT_TRUE(b.keyboard.empty()) << c.what;
  }
}

// The "\r" inside the key's text ends the line; no Enter is pressed.
TEST(TextConsole, ReadTypedLineTakesAFunctionKeyText) {
  Bench b;
  b.console.setFunctionKeyText(1, "Ann\r");
  b.keyboard.press(extendedKey(scan::kF1));
  EXPECT_EQ(b.console.readTypedLine(""), "Ann");
}

}  // namespace
}  // namespace yarnwick::testing
