/*
 * Moves a cursor and a sliding view over the edit buffer and paints them on row 25. Moving changes
 * only the two numbers in EditView; the screen follows at the next drawEditView. Both drawing
 * functions end in normal colours.
 */
#include "ui/edit_view.h"

namespace yarnwick {
namespace {

constexpr int kInputRow = 25;

void normalColors(TextConsole& console) {
  console.setColors(7, 0);
}
void reverseColors(TextConsole& console) {
  console.setColors(0, 7);
}

}  // namespace

void placeAtEnd(EditView& view) {
  const int length = view.length();
  // For 100 characters the view starts at 32: columns 1 to 69 show 32 to 100, and the cursor
  // stands at 101.
  if (length > kViewWidth) {
    view.windowStart = length - (kViewWidth - 2);
    view.cursorColumn = kViewWidth;
  } else {
    view.windowStart = 1;
    view.cursorColumn = length + 1;
  }
}

void advanceCursor(EditView& view) {
  if (view.cursorColumn < kViewWidth) {
    ++view.cursorColumn;
  } else {
    ++view.windowStart;
  }
}

void retreatCursor(EditView& view) {
  if (view.cursorColumn > 1) {
    --view.cursorColumn;
  } else if (view.windowStart > 1) {
    --view.windowStart;
  }
}

void drawEditView(TextConsole& console, const EditView& view) {
  const auto start = static_cast<std::size_t>(view.windowStart - 1);
  std::string shown = start < view.buffer.size() ? view.buffer.substr(start, kViewWidth) : "";
  // Trailing blanks overwrite what a longer line left behind.
  shown.resize(kViewWidth, ' ');
  console.locate(kInputRow, 1);
  normalColors(console);
  console.print(shown, false);
  if (view.cursorColumn <= kViewWidth) {
    console.locate(kInputRow, view.cursorColumn);
    reverseColors(console);
    console.print("+", false);
    normalColors(console);
  }
}

void drawEmptyPrompt(TextConsole& console) {
  // The window is still row 25 alone on return.
  console.setWindow(kInputRow, kInputRow);
  normalColors(console);
  console.clearWindow();
  reverseColors(console);
  console.print("+", false);
  normalColors(console);
}

}  // namespace yarnwick
