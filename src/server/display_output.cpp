#include "server/display_output.h"

#include <array>

#include "session/session_log.h"

namespace yarnwick {
namespace {

constexpr std::string_view kContinuationMark = "+ ";
// A mark begins each of the second, third and fourth screen rows of a line.
constexpr std::array<std::size_t, 3> kMarkPositions{80, 160, 240};

void dropCarriageReturn(std::string& text) {
  if (!text.empty() && text.back() == '\r') text.pop_back();
}

void insertContinuationMarks(std::string& text) {
  for (std::size_t position : kMarkPositions) {
    if (text.size() > position) text.insert(position, kContinuationMark);
  }
}

}  // namespace

void writeDisplayLine(SessionState& s, std::string displayText, std::string remainder) {
  dropCarriageReturn(displayText);
  dropCarriageReturn(remainder);
  if (remainder.empty() || displayText.empty()) return;
  insertContinuationMarks(displayText);
  s.platform.console.printLine(displayText);
  if (s.recordingFlag) copyLogLine(s, displayText);
}

}  // namespace yarnwick
