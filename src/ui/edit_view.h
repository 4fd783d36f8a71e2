#pragma once
// What the line editor shows on row 25: a 70-column view that slides over
// the edit buffer, with the cursor marked by a "+" in reverse video.
#include <string>

#include "platform/text_console.h"

namespace yarnwick {

inline constexpr int kViewWidth = 70;
inline constexpr std::size_t kEditBufferLimit = 1024;

struct EditView {
  std::string buffer;    // bytes 32 to 125 and 0xDF only
  int windowStart = 1;   // buffer position shown in column 1
  int cursorColumn = 1;  // 1 to 71; 71 draws no marker

  // The cursor's buffer position, from 1 to the buffer length + 1.
  int position() const { return windowStart + cursorColumn - 1; }
  int length() const { return static_cast<int>(buffer.size()); }
};

// Shows the end of the line with the cursor after it: a line of more than
// 70 characters shows its last 69 and the cursor in column 70.
void placeAtEnd(EditView& view);

// Moves the cursor one place right, sliding the view once it reaches
// column 70.
void advanceCursor(EditView& view);

// Moves the cursor one place left, sliding the view once it stands in
// column 1; nothing moves at the very start of the line.
void retreatCursor(EditView& view);

// Writes columns 1 to 70 of row 25 and the marker; columns 71 to 80 are
// left alone.
void drawEditView(TextConsole& console, const EditView& view);

// Row 25 alone cleared, whatever the scrolling window, and the prompt drawn.
void drawEmptyPrompt(TextConsole& console);

}  // namespace yarnwick
