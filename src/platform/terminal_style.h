#pragma once
// How a cell's colour attribute looks on a terminal. The attribute holds
// the background in its high nibble and the foreground in its low nibble,
// in the PC's colour order (blue 1, green 2, cyan 3, red 4, ...); curses
// numbers the colours differently (red 1, green 2, yellow 3, blue 4, ...).
#include <cstdint>

namespace yarnwick {

struct CellStyle {
  short foreground = -1;  // curses colour numbers; -1 when drawn without colours
  short background = -1;
  bool bold = false;     // a bright foreground the terminal cannot colour
  bool reverse = false;  // a light background on a terminal without colours
  bool operator==(const CellStyle&) const = default;
};

// The curses colour of a PC colour 0 to 7.
short cursesColour(int pcColour);

// The style of an attribute on a terminal with the given number of colours
// (0 when it has none). With 16 colours or more the bright PC colours 8 to
// 15 get the terminal's bright colours; with 8 a bright foreground is bold
// and a bright background plain; without colours any background but black
// shows as reverse video, as the status line's 0x70 must.
CellStyle styleForAttribute(std::uint8_t attribute, int colours);

}  // namespace yarnwick
