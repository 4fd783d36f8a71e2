#pragma once
// The PC colour text screen and keyboard as the program sees them: two
// pages of 25 rows by 80 columns of cells (a code page 437 byte and a
// colour attribute), a cursor per page, an active page that receives output
// and a shown page that the terminal displays, one scrolling window, the
// current colours, and the keyboard with its function-key texts.
// Rows and columns count from 1.
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/fault_relay.h"
#include "platform/keyboard.h"
#include "platform/screen_changes.h"

namespace yarnwick {

struct Cell {
  std::uint8_t glyph = ' ';
  std::uint8_t attribute = 0x07;  // background in the high nibble, foreground in the low
};

class TextConsole {
 public:
  static constexpr int kRows = kScreenRows;
  static constexpr int kColumns = kScreenColumns;
  static constexpr int kPages = 2;
  static constexpr int kFunctionKeys = 10;
  static constexpr std::size_t kFunctionKeyTextLimit = 15;

  TextConsole(const FaultRelay& faults, Keyboard& keyboard);

  // Page selection. A change of either page resets the window to rows 1 to
  // 24 and puts the cursor where it last stood on the active page.
  void selectPages(int active, int shown);
  int activePage() const { return active_; }
  int shownPage() const { return shown_; }

  void setColors(int foreground, int background);
  void setBorder(int color) { border_ = color; }
  int border() const { return border_; }

  // 1 <= top <= bottom <= 25, else error 5. The cursor goes to (top, 1).
  void setWindow(int top, int bottom);
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }

  // Blanks in the current colours; the cursor goes to (top, 1).
  void clearWindow();

  // Prints a text, then a line end when asked. A text that does not fit in
  // the rest of the row, with the cursor past column 1, starts on a new row.
  void print(std::string_view text, bool lineEnd);
  // Prints a text and a line end, and blanks the row to the right of where
  // the text ends, so that nothing of an older, longer line printed on the
  // same row reads as part of this one.
  void printLine(std::string_view text);

  // The row must lie in the window or be row 25, else error 5.
  void locate(int row, int column);
  int cursorRow() const { return cursor().row; }
  int cursorColumn() const;

  // Reads a line typed after a prompt, echoed; Enter ends it.
  std::string readTypedLine(std::string_view prompt);
  // "" when no key waits; one character; or NUL and a scan code.
  std::string readKey();
  // Sleeps until a key waits; the key stays for the next readKey.
  void waitForKey();
  // Key number 1 to 10; the text is cut to its first 15 characters.
  void setFunctionKeyText(int key, std::string_view text);

  // Read-back for the terminal front end and for tests.
  const Cell& cell(int page, int row, int column) const;
  std::string rowText(int page, int row) const;
  int cursorRow(int page) const { return cursors_[page].row; }
  int cursorColumn(int page) const;
  // Grows with every change of what a page shows, so a renderer can skip
  // unchanged screens.
  std::uint64_t revision() const { return revision_; }
  // What changed on the page since the last call for it, for a renderer
  // that keeps the page as last drawn.
  ScreenChanges takeChanges(int page) { return changes_[page].take(); }
  // Bells printed so far (byte 7).
  std::uint64_t bells() const { return bells_; }

 private:
  struct Cursor {
    int row = 1;
    int column = 1;  // 81 while a write into column 80 waits to wrap
  };
  using Row = std::array<Cell, kColumns>;
  // A page's rows, kept in an order of their own: a scroll moves the order,
  // not the cells.
  struct Page {
    std::array<Row, kRows> rows{};
    std::array<std::uint8_t, kRows> order = [] {
      std::array<std::uint8_t, kRows> first{};
      for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i);
      return first;
    }();
    Row& row(int number) { return rows[order[static_cast<std::size_t>(number - 1)]]; }
    const Row& row(int number) const { return rows[order[static_cast<std::size_t>(number - 1)]]; }
  };

  Cursor& cursor() { return cursors_[active_]; }
  const Cursor& cursor() const { return cursors_[active_]; }
  // Writes one cell of the active page, noting it when it changes.
  void put(int row, int column, Cell cell);
  std::size_t putGlyphs(std::string_view text);
  void putRun(int row, int column, std::string_view glyphs);
  // Acts on a control byte; false for any other byte, which shows its glyph.
  bool putControl(std::uint8_t byte);
  void lineEnd();
  void tabulate();
  void scrollUp();
  void blankRow(int row);

  const FaultRelay& faults_;
  Keyboard& keyboard_;
  std::array<Page, kPages> pages_{};
  std::array<Cursor, kPages> cursors_{};
  std::array<ChangeTracker, kPages> changes_{};
  int active_ = 0;
  int shown_ = 0;
  int top_ = 1;
  int bottom_ = 24;
  std::uint8_t attribute_ = 0x07;
  int border_ = 0;
  std::array<std::string, kFunctionKeys> functionKeyTexts_{};
  std::deque<char> typedAhead_;
  std::uint64_t revision_ = 0;
  std::uint64_t bells_ = 0;
};

}  // namespace yarnwick
