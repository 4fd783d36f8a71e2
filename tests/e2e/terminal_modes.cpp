/*
 * Checks the terminal in two ways: line modes come from the stty output saved in the run's
 * directory, while the alternate screen and cursor are asked of tmux, and the first failure is
 * returned with its reason.
 */
#include "e2e/terminal_modes.h"

#include <set>
#include <string>

namespace yarnwick::e2e {
namespace {

// The words of `stty -a`, split at blanks and semicolons.
std::set<std::string> sttyWords(const std::string& text) {
  std::set<std::string> words;
  std::string word;
  // The added blank ends the last word, which would otherwise be lost.
  for (char c : text + " ") {
    if (c == ' ' || c == ';' || c == '\n') {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace

::testing::AssertionResult terminalRestored(const ClientRun& run) {
  const std::string stty = readTextFile(run.directory.file("stty-after.txt"));
  const std::set<std::string> words = sttyWords(stty);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
    // stty prints a mode that is off with a dash, as in "-echo"; whole-word lookup also keeps
    // "echoe" from passing for "echo".
    if (!words.contains(mode) || words.contains(std::string("-") + mode)) {
      return ::testing::AssertionFailure() << mode << " is off:\n" << stty;
    }
  }
  if (run.terminal->show("#{alternate_on}") != "0") {
    return ::testing::AssertionFailure() << "the alternate screen is still on";
  }
  if (run.terminal->show("#{cursor_flag}") != "1") {
    return ::testing::AssertionFailure() << "the cursor is hidden";
  }
  return ::testing::AssertionSuccess();
}

}  // namespace yarnwick::e2e
