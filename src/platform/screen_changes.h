#pragma once
// What changed on one page of the text screen since a renderer last took
// the changes: a scroll of a window (to be applied first) and, per row, the
// columns that must be drawn anew afterwards. Applying the scroll to the
// screen as last drawn and then drawing the marked cells gives the page as
// it stands, so a frame costs what changed, not the whole screen.
#include <array>
#include <optional>

namespace yarnwick {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

// Columns first to last of a row, counting from 1; empty when first > last.
struct ColumnSpan {
  int first = kScreenColumns + 1;
  int last = 0;
  bool empty() const { return first > last; }
  bool operator==(const ColumnSpan&) const = default;
};

// Rows top to bottom moved up by the given number of rows.
struct WindowScroll {
  int top = 1;
  int bottom = kScreenRows;
  int rows = 0;
  bool operator==(const WindowScroll&) const = default;
};

struct ScreenChanges {
  std::optional<WindowScroll> scroll;
  std::array<ColumnSpan, kScreenRows> rows{};  // index 0 is row 1
  bool any() const;
};

class ChangeTracker {
 public:
  void markCells(int row, int first, int last);
  void markRow(int row) { markCells(row, 1, kScreenColumns); }
  // The rows top to bottom moved up one; the bottom row is new.
  void scrolledUp(int top, int bottom);
  // Hands over what changed and starts afresh.
  ScreenChanges take();

 private:
  ColumnSpan& span(int row) { return pending_.rows[static_cast<std::size_t>(row - 1)]; }
  ScreenChanges pending_;
};

}  // namespace yarnwick
