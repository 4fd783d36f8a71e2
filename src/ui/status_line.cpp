#include "ui/status_line.h"

#include <array>
#include <string>
#include <string_view>

#include "ui/edit_view.h"

namespace yarnwick {
namespace {

// Row 24 as one format text: each field runs from one backslash to the next,
// both included, and takes its value left-aligned, padded with blanks or cut.
// 0xB3 is the single vertical line between the fields.
constexpr std::string_view kTemplate =
    " Yarnwick: \\       \\ \xB3 Chn: \\              \\ \xB3 Que: \\       \\ \xB3 \\ \\ \xB3 "
    "\\   \\ hrs ";
static_assert(kTemplate.size() == 80);

// One character per flag, the first of its pair for off and the second for on:
// away (small centred dot or "A"), insert ("O" or "I"), recording (dot or "R").
constexpr std::string_view kAwayPair =
    "\xF9"
    "A";
constexpr std::string_view kInsertPair = "OI";
constexpr std::string_view kRecordingPair =
    "\xF9"
    "R";

std::string flagField(const SessionState& s) {
  return {kAwayPair[s.awayFlag], kInsertPair[s.insertFlag], kRecordingPair[s.recordingFlag]};
}

// The template with its fields filled, in order, by the values.
std::string fillTemplate(const std::array<std::string, 5>& values) {
  std::string text;
  std::size_t field = 0;
  for (std::size_t at = 0; at < kTemplate.size();) {
    const std::size_t close =
        kTemplate[at] == '\\' ? kTemplate.find('\\', at + 1) : std::string_view::npos;
    if (close == std::string_view::npos) {
      text += kTemplate[at++];
      continue;
    }
    const std::size_t width = close - at + 1;
    std::string value = field < values.size() ? values[field].substr(0, width) : "";
    value.resize(width, ' ');
    text += value;
    ++field;
    at = close + 1;
  }
  return text;
}

}  // namespace

void redrawStatusLine(SessionState& s) {
  TextConsole& console = s.platform.console;
  const std::string flags = flagField(s);
  const std::string time = s.platform.system.timeText().substr(0, 5);
  console.setWindow(24, 24);
  console.setColors(0, 7);
  console.print(fillTemplate({s.nickname, s.currentChannel, s.privatePartner, flags, time}), false);
  drawEmptyPrompt(console);
  console.setWindow(1, 23);
  if (s.savedRow == 0) s.savedRow = 1;
  console.locate(s.savedRow, 1);
}

void saveOutputPosition(SessionState& s) {
  s.savedRow = s.platform.console.cursorRow();
}

}  // namespace yarnwick
