#include "platform/screen_changes.h"

#include <algorithm>
#include <utility>

namespace yarnwick {

bool ScreenChanges::any() const {
  return scroll.has_value() ||
         std::any_of(rows.begin(), rows.end(), [](const ColumnSpan& s) { return !s.empty(); });
}

void ChangeTracker::markCells(int row, int first, int last) {
  ColumnSpan& s = span(row);
  s.first = std::min(s.first, first);
  s.last = std::max(s.last, last);
}

void ChangeTracker::scrolledUp(int top, int bottom) {
  std::optional<WindowScroll>& scroll = pending_.scroll;
  if (scroll && (scroll->top != top || scroll->bottom != bottom)) {
    // A second window cannot join the first scroll: its rows are drawn anew.
    for (int row = top; row <= bottom; ++row) markRow(row);
    return;
  }
  if (!scroll) scroll = WindowScroll{top, bottom, 0};
  ++scroll->rows;
  // What was to be drawn on a row moves up with the row's contents.
  for (int row = top; row < bottom; ++row) span(row) = span(row + 1);
  span(bottom) = ColumnSpan{};
  markRow(bottom);
  // Once every row of the window is new, moving the old ones gains nothing.
  if (scroll->rows > bottom - top) scroll.reset();
}

ScreenChanges ChangeTracker::take() {
  return std::exchange(pending_, ScreenChanges{});
}

}  // namespace yarnwick
