#include "ui/status_line.h"

#include <string>

namespace yarnwick {
namespace {

constexpr char kSeparator = '\xB3';  // single vertical line
constexpr char kDot = '\xF9';        // small centred dot

// Places a value left-aligned in a field, padded with blanks or cut.
std::string fill(const std::string& value, std::size_t width) {
  std::string field = value.substr(0, width);
  field.resize(width, ' ');
  return field;
}

// One character per flag, from the pair for values 0 and 1.
std::string flagField(const SessionState& s) {
  const std::string away{kDot, 'A'};
  const std::string insert = "OI";
  const std::string recording{kDot, 'R'};
  return {away[s.awayFlag != 0], insert[s.insertFlag != 0], recording[s.recordingFlag != 0]};
}

// The 80 characters of row 24.
std::string statusText(SessionState& s) {
  const std::string time = s.platform.system.timeText().substr(0, 5);
  std::string text = " Yarnwick: " + fill(s.nickname, 9) + ' ' + kSeparator + " Chn: ";
  text += fill(s.currentChannel, 16) + ' ' + kSeparator + " Que: " + fill(s.privatePartner, 9);
  text += std::string(" ") + kSeparator + ' ' + flagField(s) + ' ' + kSeparator + ' ';
  text += fill(time, 5) + " hrs ";
  return text;
}

}  // namespace

void redrawStatusLine(SessionState& s) {
  TextConsole& console = s.platform.console;
  const std::string text = statusText(s);
  console.setWindow(24, 24);
  console.setColors(0, 7);
  console.print(text, false);
  console.setColors(7, 0);
  console.setWindow(25, 25);
  console.clearWindow();
  console.setColors(0, 7);
  console.print("+", false);
  console.setColors(7, 0);
  console.setWindow(1, 23);
  if (s.savedColumn == 0) s.savedColumn = 1;
  if (s.savedRow == 0) s.savedRow = 1;
  console.locate(s.savedRow, s.savedColumn);
}

}  // namespace yarnwick
