/*
 * Splits a colour attribute into foreground and background, translates both through a table into
 * curses numbers, and chooses colours, bold or reverse by how many colours the terminal has.
 */
#include "platform/terminal_style.h"

#include <array>

namespace yarnwick {
namespace {

// Curses colours: black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7.
constexpr std::array<short, 8> kCursesColourOfPcColour = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

short cursesColour(int pcColour) {
  // The mask drops the bright bit and keeps the index inside the table: 12 gives 1, just as 4
  // does.
  return kCursesColourOfPcColour[static_cast<std::size_t>(pcColour & 7)];
}

CellStyle styleForAttribute(std::uint8_t attribute, int colours) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x0F;
  const bool brightForeground = (foreground & 8) != 0;
  const bool brightBackground = (background & 8) != 0;
  CellStyle style;
  if (colours <= 0) {
    style.bold = brightForeground;
    style.reverse = (background & 7) != 0;
    return style;
  }
  style.foreground = cursesColour(foreground);
  style.background = cursesColour(background);
  if (colours >= 16) {
    // With 0x1E, foreground 14 maps to 3 and becomes 11; background 1 stays plain 4.
    if (brightForeground) style.foreground = static_cast<short>(style.foreground + 8);
    if (brightBackground) style.background = static_cast<short>(style.background + 8);
  } else {
    style.bold = brightForeground;
  }
  return style;
}

}  // namespace yarnwick
