// The frames sent to the terminal. A small terminal of the test's own reads
// what the writer sends (each escape string is a token it knows) and must
// show the console's page cell by cell, glyph and style, after every frame:
// on terminals of 25 and 24 rows, with and without colours, with and
// without a scroll region and a scroll by several rows at once.
#include "platform/frame_writer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal_style.h"
#include "platform/text_console.h"
#include "support/recorded_faults.h"
#include "support/scripted_platform.h"

namespace yarnwick::testing {
namespace {

constexpr int kRows = TextConsole::kRows;
constexpr int kColumns = TextConsole::kColumns;

struct Kind {
  const char* what;
  int rows;              // of the terminal
  int colours;           // 0: none
  bool scrollRegion;     // csr
  bool scrollBy;         // indn
  bool lastCellScrolls;  // am without xenl
};

std::string token(const std::string& name, int a = -1, int b = -1) {
  std::string text = "{" + name;
  // Appended: GCC 12 takes a literal + a temporary string for an overlapping
  // copy once optimised (a false -Wrestrict).
  if (a >= 0) text.append(" ").append(std::to_string(a));
  if (b >= 0) text.append(" ").append(std::to_string(b));
  return text + "}";
}

TerminalCodes codesOf(const Kind& kind) {
  TerminalCodes codes;
  codes.clearScreen = token("clear");
  codes.normal = token("normal");
  codes.bold = token("bold");
  codes.reverse = token("reverse");
  codes.colours = kind.colours;
  for (int colour = 0; colour < 16; ++colour) {
    codes.foreground[static_cast<std::size_t>(colour)] = token("fg", colour);
    codes.background[static_cast<std::size_t>(colour)] = token("bg", colour);
  }
  codes.cursorTo = [](int row, int column) { return token("to", row, column); };
  if (kind.scrollRegion) {
    codes.scrollRegion = [](int top, int bottom) { return token("region", top, bottom); };
  }
  codes.scrollForward = token("ind");
  if (kind.scrollBy) codes.scrollForwardBy = [](int rows) { return token("indn", rows); };
  codes.lastCellScrolls = kind.lastCellScrolls;
  return codes;
}

struct Shown {
  std::string glyph = " ";
  CellStyle style;  // the plain state: no colours, nothing set
};

// A terminal of 80 columns that knows the tokens above and nothing else.
class TestTerminal {
 public:
  explicit TestTerminal(int rows) : rows_(rows), cells_(static_cast<std::size_t>(rows)) {
    bottom_ = rows - 1;
  }

  // Reads one frame; "" when it went as a terminal would take it, else what went wrong.
  std::string read(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (bytes[at] == '{') {
        const std::size_t end = bytes.find('}', at);
        if (end == std::string::npos) return "an unended token";
        std::string fault = act(bytes.substr(at + 1, end - at - 1));
        if (!fault.empty()) return fault;
        at = end + 1;
        continue;
      }
      // One UTF-8 character.
      std::size_t length = 1;
      while (at + length < bytes.size() && (bytes[at + length] & 0xC0) == 0x80) ++length;
      std::string fault = put(bytes.substr(at, length));
      if (!fault.empty()) return fault;
      at += length;
    }
    if (!(style_ == CellStyle{})) return "the frame ends with attributes set";
    if (top_ != 0 || bottom_ != rows_ - 1) return "the frame ends with a scroll region";
    return "";
  }

  const Shown& at(int row, int column) const {
    return cells_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  }

  bool lastCellWritten = false;

 private:
  std::string act(const std::string& text) {
    std::istringstream words(text);
    std::string name;
    int a = -1;
    int b = -1;
    words >> name >> a >> b;
    if (name == "clear") {
      for (auto& row : cells_) row.fill(Shown{" ", style_});
      row_ = column_ = 0;
    } else if (name == "normal") {
      style_ = CellStyle{};
    } else if (name == "bold") {
      style_.bold = true;
    } else if (name == "reverse") {
      style_.reverse = true;
    } else if (name == "fg") {
      style_.foreground = static_cast<short>(a);
    } else if (name == "bg") {
      style_.background = static_cast<short>(a);
    } else if (name == "to") {
      if (a >= rows_ || b >= kColumns) return "the cursor sent off the screen";
      row_ = a;
      column_ = b;
    } else if (name == "region") {
      if (a > b || b >= rows_) return "a scroll region off the screen";
      top_ = a;
      bottom_ = b;
      row_ = column_ = 0;  // as terminals do
    } else if (name == "ind" || name == "indn") {
      for (int i = 0; i < (name == "ind" ? 1 : a); ++i) forward();
    } else {
      return "an unknown token " + name;
    }
    return "";
  }

  void forward() {
    if (row_ != bottom_) {
      ++row_;
      return;
    }
    for (auto row = static_cast<std::size_t>(top_); row < static_cast<std::size_t>(bottom_);
         ++row) {
      cells_[row] = cells_[row + 1];
    }
    // Never a glyph of the page: a row brought in but not drawn shows.
    cells_[static_cast<std::size_t>(bottom_)].fill(Shown{"~", style_});
  }

  std::string put(const std::string& glyph) {
    if (column_ >= kColumns) return "a glyph past the row's end";
    if (row_ == rows_ - 1 && column_ == kColumns - 1) lastCellWritten = true;
    cells_[static_cast<std::size_t>(row_)][static_cast<std::size_t>(column_)] =
        Shown{glyph, style_};
    ++column_;
    return "";
  }

  int rows_;
  std::vector<std::array<Shown, kColumns>> cells_;
  int row_ = 0;
  int column_ = 0;
  int top_ = 0;
  int bottom_ = 0;
  CellStyle style_;
};

struct Console {
  RecordedFaults faults;
  ScriptClock clock;
  ScriptedKeyboard keyboard{clock};
  TextConsole console{faults.relay, keyboard};
};

// "" when the terminal shows the page (less its hidden top rows), else the first cell that differs.
std::string difference(const TestTerminal& terminal, const TextConsole& console, const Kind& kind,
                       int hidden) {
  for (int row = hidden + 1; row <= std::min(kRows, kind.rows + hidden); ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (kind.lastCellScrolls && row - hidden == kind.rows && column == kColumns) continue;
      const Cell& cell = console.cell(console.shownPage(), row, column);
      const Shown& shown = terminal.at(row - 1 - hidden, column - 1);
      const std::string glyph = cp437::utf8(cp437::toUnicode(cell.glyph));
      if (shown.glyph != glyph ||
          !(shown.style == styleForAttribute(cell.attribute, kind.colours))) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) + ": \"" +
               shown.glyph + "\" for \"" + glyph + "\"";
      }
    }
  }
  return "";
}

const Kind kKinds[] = {
    {"25 rows, 16 colours, scroll region and scroll by rows", 25, 16, true, true, false},
    {"25 rows, 8 colours, scroll forward a row at a time", 25, 8, true, false, false},
    {"25 rows, no colours, no scroll region", 25, 0, false, false, false},
    {"24 rows, the top row hidden, 256 colours", 24, 256, true, true, false},
    {"25 rows whose last cell scrolls", 25, 16, true, true, true},
};

// A long run of mixed operations in a fixed pseudo-random order, framed now
// and then, on every kind of terminal.
TEST(FrameWriter, TheTerminalShowsThePageAfterEveryFrame) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.what);
    Console con;
    TextConsole& c = con.console;
    c.selectPages(1, 1);  // the session page, whose top row a short terminal hides
    const int hidden = kRows - std::min(kind.rows, kRows);
    FrameWriter writer(codesOf(kind));
    writer.setTerminalSize(kind.rows, kColumns);
    writer.setHiddenTopRows(hidden);
    TestTerminal terminal(kind.rows);
    c.takeChanges(1);
    ASSERT_EQ(terminal.read(writer.whole(c, 1)), "");
    ASSERT_EQ(difference(terminal, c, kind, hidden), "");
    std::mt19937 random(23);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const std::string texts[] = {
        "short", std::string(95, 'w'), "caf\x82 \x01\xB3\xDB", "two\r\nlines", "\x0c", "\n\n\n"};
    for (int step = 0; step < 2000; ++step) {
      switch (pick(0, 7)) {
        case 0: {
          const int top = pick(1, 25);
          c.setWindow(top, pick(top, 25));
          break;
        }
        case 1:
          c.setColors(pick(0, 15), pick(0, 15));
          break;
        case 2:
          c.locate(pick(c.windowTop(), c.windowBottom()), pick(1, kColumns));
          break;
        default:
          c.print(texts[pick(0, 5)], pick(0, 1) == 1);
          break;
      }
      if (pick(0, 2) == 0) {
        ASSERT_EQ(terminal.read(writer.changes(c, 1, c.takeChanges(1))), "") << "step " << step;
        ASSERT_EQ(difference(terminal, c, kind, hidden), "") << "step " << step;
      }
    }
    ASSERT_EQ(terminal.read(writer.whole(c, 1)), "");
    EXPECT_EQ(difference(terminal, c, kind, hidden), "");
    EXPECT_EQ(terminal.lastCellWritten, !kind.lastCellScrolls);
    EXPECT_TRUE(con.faults.numbers.empty());
  }
}

// What a frame costs: the cells that changed, not the screen.
TEST(FrameWriter, AFrameSendsOnlyWhatChanged) {
  const Kind kind = kKinds[0];
  Console con;
  TextConsole& c = con.console;
  FrameWriter writer(codesOf(kind));
  c.takeChanges(0);
  EXPECT_EQ(writer.changes(c, 0, c.takeChanges(0)), "") << "nothing changed";

  c.setWindow(1, 25);
  c.locate(25, 4);
  c.print("x", false);
  EXPECT_EQ(writer.changes(c, 0, c.takeChanges(0)), "{to 24 3}{normal}{fg 7}{bg 0}x{normal}")
      << "one typed letter: a cursor movement, its colours, the glyph";

  c.setWindow(1, 24);
  c.locate(24, 1);
  c.print("new", true);
  EXPECT_EQ(writer.changes(c, 0, c.takeChanges(0)),
            "{region 0 23}{to 23 0}{ind}{region 0 24}"
            "{to 22 0}{normal}{fg 7}{bg 0}new{to 23 0}" +
                std::string(80, ' ') + "{normal}")
      << "a line that scrolls the window: the scroll, then the two rows it changed";
}

// The notice of a terminal too small for the page is broken at blanks into
// lines as wide as the terminal, so that all of it shows.
TEST(FrameWriter, TheNoticeIsWrappedToTheTerminal) {
  const std::string text =
      "Yarnwick needs a terminal of at least 80 columns and 24 rows (this one is 60x20).";
  struct Case {
    const char* what;
    int rows, columns;
    bool lastCellScrolls;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"two lines at 60 columns",
       20,
       60,
       false,
       {"Yarnwick needs a terminal of at least 80 columns and 24 rows", "(this one is 60x20)."}},
      {"three lines at 30 columns",
       20,
       30,
       false,
       {"Yarnwick needs a terminal of", "at least 80 columns and 24", "rows (this one is 60x20)."}},
      {"one line where it fits", 24, 81, false, {text}},
      {"a word longer than a line is cut",
       6,
       8,
       false,
       {"Yarnwick", "needs a", "terminal", "of at", "least 80", "columns"}},
      {"the last cell stays empty where writing it scrolls", 2, 8, true, {"Yarnwick", "needs a"}},
      {"the last cell stays empty: a full last line loses a character",
       3,
       8,
       true,
       {"Yarnwick", "needs a", "termina"}},
  };
  for (const Case& c : cases) {
    Kind kind{c.what, c.rows, 0, true, true, c.lastCellScrolls};
    FrameWriter writer(codesOf(kind));
    writer.setTerminalSize(c.rows, c.columns);
    std::string expected = token("normal") + token("clear");
    for (std::size_t row = 0; row < c.lines.size(); ++row) {
      expected += token("to", static_cast<int>(row), 0) + c.lines[row];
    }
    EXPECT_EQ(writer.notice(text), expected) << c.what;
  }
}

}  // namespace
}  // namespace yarnwick::testing
