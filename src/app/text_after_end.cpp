/*
 * Builds the text printed in the shell after the full screen has closed. The exit status decides
 * whether rows of page 1 come first, and the page shown decides whether page 0 follows.
 */
#include "app/text_after_end.h"

#include <algorithm>

#include "platform/curses_terminal.h"
#include "session/exit_status.h"

namespace yarnwick {
namespace {

constexpr int kSessionPage = 1;
constexpr int kLastConversationRow = 23;

bool rowIsEmpty(const TextConsole& console, int row) {
  return CursesTerminal::rowsAsText(console, kSessionPage, row, row) == "\n";
}

std::string lastConversationRows(const TextConsole& console) {
  int last = kLastConversationRow;
  while (last > 0 && rowIsEmpty(console, last)) --last;
  if (last == 0) return "";
  // With the last text on row 15, first starts at 15 - 10 + 1 = 6. The loop below stops at last at
  // the latest, since that row is known to hold text.
  int first = std::max(1, last - kConversationRowsKept + 1);
  while (rowIsEmpty(console, first)) ++first;
  return CursesTerminal::rowsAsText(console, kSessionPage, first, last);
}

}  // namespace

std::string textLeftAfterEnd(const TextConsole& console, int exitStatus) {
  const std::string lastText =
      console.shownPage() == 0 ? CursesTerminal::pageAsText(console, 0) : "";
  std::string text = exitStatus == exitCode(ExitStatus::Quit) ? "" : lastConversationRows(console);
  if (!text.empty() && !lastText.empty()) text += '\n';
  return text + lastText;
}

}  // namespace yarnwick
