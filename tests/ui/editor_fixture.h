#pragma once
// Drives the line editor the way the main loop does: the first key is read
// from the console and handed over, and the editor keeps the keyboard until
// it returns or the scripted keys run out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_dispatcher.h"
#include "support/scenario.h"
#include "ui/line_editor.h"

namespace yarnwick::testing {

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override { t.startSession(); }

  // One edit. Returned: the edit ended and outcome holds its result.
  // ScriptExhausted: the edit was still waiting for a key.
  RunEnd edit() {
    return t.run([this] {
      std::string first = t.console.readKey();
      ASSERT_FALSE(first.empty()) << "no first key scripted";
      EditedLine edited = editLine(t.s, first, dispatchCommand);
      outcome = edited.outcome;
      returned = std::move(edited.line);
    });
  }

  void press(char scanCode) { t.pressKey(scanCode); }

  // Puts the line in the newest history slot and scripts the key that
  // recalls it into the next edit.
  void recall(const std::string& line) {
    t.s.history.slots[49] = line;
    t.s.history.browseIndex = 50;
    press(scan::kUp);
  }
  void pressTimes(char scanCode, int times) {
    for (int i = 0; i < times; ++i) t.pressKey(scanCode);
  }

  // Columns 1 to 70 of row 25 as shown.
  std::string view() const { return t.console.rowText(1, 25).substr(0, 70); }

  // The columns of row 25 in reverse video.
  std::vector<int> reverseColumns() const {
    std::vector<int> found;
    for (int column = 1; column <= TextConsole::kColumns; ++column) {
      if (t.console.cell(1, 25, column).attribute == 0x70) found.push_back(column);
    }
    return found;
  }

  // Row 25 shows the text from column 1, blanks after it, and the marker
  // "+" in reverse video in the given column (0: no marker), written over
  // the character shown there.
  void expectView(const std::string& shown, int markerColumn) {
    std::string expected = shown;
    expected.resize(70, ' ');
    if (markerColumn > 0) expected[static_cast<std::size_t>(markerColumn - 1)] = '+';
    EXPECT_EQ(view(), expected) << t.screen();
    const std::vector<int> marker =
        markerColumn > 0 ? std::vector<int>{markerColumn} : std::vector<int>{};
    EXPECT_EQ(reverseColumns(), marker) << t.screen();
  }

  void expectOnlyPrompt() {
    t.expectRow(25, "+");
    EXPECT_EQ(reverseColumns(), std::vector<int>{1});
  }

  void expectWindowIsScrollingArea() {
    EXPECT_EQ(t.console.windowTop(), 1);
    EXPECT_EQ(t.console.windowBottom(), 23);
  }

  Scenario t;
  EditOutcome outcome = EditOutcome::Abandoned;
  std::string returned;  // the line the edit returned
};

// A line of n distinguishable characters: a to z, then A to Z, then 0 to 9,
// over and over, so that any slide of the view by one shows.
inline std::string sample(int n) {
  static const std::string kAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string line;
  for (int i = 0; i < n; ++i) line += kAlphabet[static_cast<std::size_t>(i) % kAlphabet.size()];
  return line;
}

// Characters first to last (counted from 1) of a text.
inline std::string chars(const std::string& text, int first, int last) {
  return text.substr(static_cast<std::size_t>(first - 1),
                     static_cast<std::size_t>(last - first + 1));
}

}  // namespace yarnwick::testing
