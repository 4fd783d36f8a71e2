// The console's record of what changed: a renderer that keeps the page as
// last drawn, applies the reported scroll and redraws the reported cells
// must end up with the page as it stands, after every step.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/text_console.h"
#include "support/recorded_faults.h"
#include "support/scripted_platform.h"

namespace yarnwick::testing {
namespace {

constexpr int kRows = TextConsole::kRows;
constexpr int kColumns = TextConsole::kColumns;
// What a row brought in by a scroll holds until it is drawn: never a cell
// the console can show, so a row left undrawn is caught.
constexpr Cell kUndrawn{'?', 0xFF};

using Screen = std::array<std::array<Cell, kColumns>, kRows>;

bool same(const Cell& a, const Cell& b) {
  return a.glyph == b.glyph && a.attribute == b.attribute;
}

// A renderer's copy of one page, brought up to date from the changes alone.
class DrawnPage {
 public:
  DrawnPage(TextConsole& console, int page) : console_(console), page_(page) { redrawAll(); }

  void redrawAll() {
    console_.takeChanges(page_);
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) at(row, column) = shown(row, column);
    }
  }

  // Applies the changes; returns them for the caller to check.
  ScreenChanges update() {
    ScreenChanges changes = console_.takeChanges(page_);
    if (changes.scroll) {
      const WindowScroll s = *changes.scroll;
      for (int row = s.top; row <= s.bottom; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
          at(row, column) = row + s.rows <= s.bottom ? at(row + s.rows, column) : kUndrawn;
        }
      }
    }
    for (int row = 1; row <= kRows; ++row) {
      const ColumnSpan span = changes.rows[static_cast<std::size_t>(row - 1)];
      for (int column = span.first; column <= span.last; ++column) {
        at(row, column) = shown(row, column);
      }
    }
    return changes;
  }

  // "" when the copy matches the page, else where it first differs.
  std::string difference() const {
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        if (!same(drawn_[row - 1][column - 1], shown(row, column))) {
          return "row " + std::to_string(row) + " column " + std::to_string(column);
        }
      }
    }
    return "";
  }

 private:
  Cell& at(int row, int column) { return drawn_[row - 1][column - 1]; }
  Cell shown(int row, int column) const { return console_.cell(page_, row, column); }

  TextConsole& console_;
  int page_;
  Screen drawn_{};
};

struct Console {
  RecordedFaults faults;
  ScriptClock clock;
  ScriptedKeyboard keyboard{clock};
  TextConsole console{faults.relay, keyboard};
};

using Step = std::function<void(TextConsole&)>;

Step at(int row, int column, const std::string& text, bool lineEnd = false) {
  return [=](TextConsole& c) {
    c.locate(row, column);
    c.print(text, lineEnd);
  };
}

Step window(int top, int bottom) {
  return [=](TextConsole& c) { c.setWindow(top, bottom); };
}

Step colours(int foreground, int background) {
  return [=](TextConsole& c) { c.setColors(foreground, background); };
}

Step pages(int active, int shown) {
  return [=](TextConsole& c) { c.selectPages(active, shown); };
}

Step clear() {
  return [](TextConsole& c) { c.clearWindow(); };
}

// Rows 1 to 24 hold "rNN" at their start, the window back at 1-24.
Step labelled() {
  return [](TextConsole& c) {
    for (int row = 1; row <= 24; ++row) {
      c.locate(row, 1);
      c.print((row < 10 ? "r0" : "r") + std::to_string(row), false);
    }
  };
}

struct ChangeCase {
  const char* what;
  std::vector<Step> before;  // drawn before the step
  Step step;
  std::optional<WindowScroll> scroll;
  std::map<int, ColumnSpan> rows;  // every row not named reports nothing
};

const ColumnSpan kWholeRow{1, kColumns};

std::map<int, ColumnSpan> wholeRows(int top, int bottom) {
  std::map<int, ColumnSpan> rows;
  for (int row = top; row <= bottom; ++row) rows[row] = kWholeRow;
  return rows;
}

// The analyzer loses track of the heap copies std::function makes of the
// steps inside an initializer list and reports them as leaks.
// NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)

// Writing text.
std::vector<ChangeCase> printCases() {
  return {
      {"a print reports its cells", {}, at(3, 10, "hello"), std::nullopt, {{3, {10, 14}}}},
      {"a wrapped print reports both rows",
       {},
       at(5, 1, std::string(83, 'a')),
       std::nullopt,
       {{5, kWholeRow}, {6, {1, 3}}}},
      {"printing what is already there reports nothing",
       {at(2, 1, "same")},
       at(2, 1, "same"),
       std::nullopt,
       {}},
      {"only the cells that differ are reported",
       {at(2, 1, "abcdef")},
       at(2, 1, "abXdeY"),
       std::nullopt,
       {{2, {3, 6}}}},
  };
}

// Scrolling a window.
std::vector<ChangeCase> scrollCases() {
  return {
      {"a line end at the bottom scrolls the window, the new text moving up with it",
       {labelled()},
       at(24, 1, "new", true),
       WindowScroll{1, 24, 1},
       {{23, {1, 3}}, {24, kWholeRow}}},
      {"a scroll of a narrowed window names that window",
       {labelled(), window(5, 9)},
       at(9, 1, "x", true),
       WindowScroll{5, 9, 1},
       {{8, {1, 1}}, {9, kWholeRow}}},
      {"two scrolls of one window add up",
       {labelled()},
       [](TextConsole& c) {
         c.locate(24, 1);
         c.print("one", true);
         c.print("two", true);
       },
       // "two" was written on the row the first scroll brought in.
       WindowScroll{1, 24, 2},
       {{22, {1, 3}}, {23, kWholeRow}, {24, kWholeRow}}},
      {"a scroll of a second window redraws that window",
       {labelled()},
       [](TextConsole& c) {
         c.locate(24, 1);
         c.print("", true);
         c.setWindow(3, 4);
         c.locate(4, 1);
         c.print("", true);
       },
       WindowScroll{1, 24, 1},
       {{3, kWholeRow}, {4, kWholeRow}, {24, kWholeRow}}},
      {"as many scrolls as the window has rows redraw it without a scroll",
       {window(20, 23)},
       at(23, 1, "\n\n\n\n"),
       std::nullopt,
       wholeRows(20, 23)},
      {"a line end in a one-row window blanks the row without a scroll",
       {window(10, 10), at(10, 1, "text")},
       at(10, 1, "", true),
       std::nullopt,
       {{10, kWholeRow}}},
  };
}

// Clearing, colours, pages and the control characters.
std::vector<ChangeCase> otherCases() {
  return {
      {"clearing reports only what was not blank yet",
       {labelled()},
       clear(),
       std::nullopt,
       [] {
         std::map<int, ColumnSpan> rows;
         for (int row = 1; row <= 24; ++row) rows[row] = {1, 3};
         return rows;
       }()},
      {"clearing in reverse colours reports the whole window",
       {window(24, 25)},
       [](TextConsole& c) {
         c.setColors(0, 7);
         c.clearWindow();
       },
       std::nullopt,
       wholeRows(24, 25)},
      {"a colour change alone reports nothing", {}, colours(0, 7), std::nullopt, {}},
      {"the same text in other colours is reported",
       {at(1, 1, "abc")},
       [](TextConsole& c) {
         c.setColors(15, 1);
         c.locate(1, 1);
         c.print("abc", false);
       },
       std::nullopt,
       {{1, {1, 3}}}},
      {"output to the page not shown leaves the shown page unchanged",
       {},
       [](TextConsole& c) {
         c.selectPages(1, 0);
         c.print("elsewhere", true);
       },
       std::nullopt,
       {}},
      {"a page switch alone reports nothing on either page", {}, pages(1, 1), std::nullopt, {}},
      {"backspace and tab report the cells they blank",
       {at(1, 1, "abcdef")},
       at(1, 7, "\b\b\tx"),
       std::nullopt,
       {{1, {5, 9}}}},
  };
}

// NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)

const std::vector<ChangeCase>& changeCases() {
  static const std::vector<ChangeCase> cases = [] {
    std::vector<ChangeCase> all = printCases();
    for (auto part : {scrollCases(), otherCases()}) all.insert(all.end(), part.begin(), part.end());
    return all;
  }();
  return cases;
}

TEST(ScreenChanges, OperationsReportTheCellsTheyChange) {
  for (const ChangeCase& c : changeCases()) {
    SCOPED_TRACE(c.what);
    Console con;
    DrawnPage drawn(con.console, 0);
    for (const Step& s : c.before) s(con.console);
    drawn.update();
    ASSERT_EQ(drawn.difference(), "");
    c.step(con.console);
    const int page = con.console.shownPage();
    ScreenChanges changes = page == 0 ? drawn.update() : con.console.takeChanges(page);
    EXPECT_EQ(changes.scroll, c.scroll);
    for (int row = 1; row <= kRows; ++row) {
      const auto expected = c.rows.find(row);
      const ColumnSpan span = changes.rows[static_cast<std::size_t>(row - 1)];
      if (expected == c.rows.end()) {
        EXPECT_TRUE(span.empty()) << "row " << row << ": " << span.first << "-" << span.last;
      } else {
        EXPECT_EQ(span, expected->second) << "row " << row;
      }
    }
    if (page == 0) {
      EXPECT_EQ(drawn.difference(), "");
    }
    EXPECT_TRUE(con.faults.numbers.empty());
  }
}

TEST(ScreenChanges, NothingIsReportedTwice) {
  Console con;
  con.console.print("once", true);
  EXPECT_TRUE(con.console.takeChanges(0).any());
  EXPECT_FALSE(con.console.takeChanges(0).any());
}

TEST(ScreenChanges, EachPageKeepsItsOwnChanges) {
  Console con;
  con.console.selectPages(1, 0);
  con.console.print("on page 1", false);
  EXPECT_FALSE(con.console.takeChanges(0).any());
  const ScreenChanges page1 = con.console.takeChanges(1);
  EXPECT_EQ(page1.rows[0], (ColumnSpan{1, 9}));
}

// A line printed over a longer one reports the blanked tail, and nothing
// more: the blanks to the right of a shorter older line were blank already.
TEST(ScreenChanges, APrintedLineReportsTheTailItBlanked) {
  Console con;
  TextConsole& c = con.console;
  DrawnPage drawn(c, 0);
  c.print(std::string(30, 'x'), false);
  drawn.update();
  c.locate(1, 1);
  c.printLine("short");
  ScreenChanges changes = drawn.update();
  EXPECT_EQ(changes.rows[0], (ColumnSpan{1, 30}));
  EXPECT_EQ(drawn.difference(), "");
  c.locate(1, 1);
  c.printLine("shorter");
  changes = drawn.update();
  EXPECT_EQ(changes.rows[0], (ColumnSpan{6, 7}));
  EXPECT_EQ(drawn.difference(), "");
}

// A long run of mixed operations in a fixed pseudo-random order: after every
// step the copy drawn from the changes equals a full redraw of the page.
TEST(ScreenChanges, DrawingTheChangesAfterEveryStepEqualsAFullRedraw) {
  Console con;
  TextConsole& c = con.console;
  DrawnPage drawn(c, 0);
  std::mt19937 random(17);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
  const std::string texts[] = {"short",
                               std::string(95, 'w'),
                               "tab\there",
                               "back\b\bspace",
                               std::string("\x0b") + "home",
                               std::string("up\x1e\x1e") + "down\x1f",
                               "two\r\nlines",
                               "\x0c"};
  for (int step = 0; step < 3000; ++step) {
    switch (pick(0, 9)) {
      case 0: {
        const int top = pick(1, 25);
        c.setWindow(top, pick(top, 25));
        break;
      }
      case 1:
        c.setColors(pick(0, 15), pick(0, 7));
        break;
      case 2:
        c.locate(pick(c.windowTop(), c.windowBottom()), pick(1, kColumns));
        break;
      case 3:
        if (pick(0, 20) == 0) c.clearWindow();
        break;
      case 4:
        // Output to the other page now and then, the shown page staying.
        c.selectPages(pick(0, 3) == 0 ? 1 : 0, 0);
        break;
      default:
        c.print(texts[pick(0, 7)], pick(0, 1) == 1);
        break;
    }
    if (pick(0, 2) == 0 || step % 50 == 0) {  // frames merge several steps now and then
      drawn.update();
      ASSERT_EQ(drawn.difference(), "") << "after step " << step;
    }
  }
  drawn.update();
  EXPECT_EQ(drawn.difference(), "");
  EXPECT_TRUE(con.faults.numbers.empty());
}

}  // namespace
}  // namespace yarnwick::testing
