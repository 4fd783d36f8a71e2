// The client draws only what changed from one frame to the next. After a
// conversation that scrolls, a help page shown and left, and the input row
// edited, the terminal must show exactly what a whole redraw of the same
// screen shows; a change of the window's size makes the client redraw all.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/chat_session.h"
#include "support/poll_until.h"

namespace yarnwick::e2e {
namespace {

using testing::pollUntil;
using ScreenUpdates = ChatSession;

// A row as captured with its colours, less the blanks and colour changes at
// its end: tmux tells blanks written from blanks cleared, which look alike.
std::string withoutTrailingBlanks(std::string row) {
  for (;;) {
    if (!row.empty() && row.back() == ' ') {
      row.pop_back();
      continue;
    }
    // A colour change "ESC [ digits and semicolons m" at the end.
    const std::size_t escape = row.rfind('\x1b');
    if (escape == std::string::npos || !row.ends_with('m') || row.size() - escape < 3 ||
        row[escape + 1] != '[' ||
        row.find_first_not_of("0123456789;", escape + 2) != row.size() - 1) {
      return row;
    }
    row.erase(escape);
  }
}

// The screen with its colours, row by row, without the status line (the
// row above the input row): its clock may move on between two captures.
std::vector<std::string> rowsBesideTheStatusLine(const std::string& capture, int rows) {
  std::istringstream lines(capture);
  std::vector<std::string> kept;
  std::string line;
  for (int row = 1; row <= rows && std::getline(lines, line); ++row) {
    if (row != rows - 1) kept.push_back(withoutTrailingBlanks(line));
  }
  return kept;
}

void pause(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A change of the window's width and back makes the client draw all anew.
void expectWholeRedrawToMatch(TmuxSession& screen, int rows) {
  const std::vector<std::string> drawn =
      rowsBesideTheStatusLine(screen.captureWithAttributes(), rows);
  screen.resize(81, rows);
  pause(300);
  screen.resize(80, rows);
  std::vector<std::string> redrawn;
  EXPECT_TRUE(pollUntil(5.0,
                        [&] {
                          redrawn = rowsBesideTheStatusLine(screen.captureWithAttributes(), rows);
                          return redrawn == drawn;
                        }))
      << rows << " rows";
  ASSERT_EQ(redrawn.size(), drawn.size());
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i], redrawn[i]) << "row " << i + 1 << " of " << rows;
  }
}

TEST_P(ScreenUpdates, WhatIsDrawnPieceByPieceEqualsAWholeRedraw) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));
  // More rows than the conversation area holds (each line takes two), a
  // few at a time, so that the client draws many frames that scroll.
  const std::string words =
      " of a conversation that scrolls, long enough to wrap onto a second "
      "row of the screen when it is shown";
  for (int i = 1; i <= 14; ++i) {
    bob().say("#pc", "line " + std::to_string(i) + words);
    if (i % 3 == 0) pause(40);
  }
  // A server may hold back a flood from one sender for a while.
  ASSERT_TRUE(sees("line 14 of a conversation", 30.0)) << screen().capture();
  type("/help");
  ASSERT_TRUE(sees("--More--"));
  screen().typeText("q");
  ASSERT_TRUE(inputRowIs("+"));
  type("an answer of my own");
  ASSERT_TRUE(sees(">> an answer of my own"));
  bob().say("#pc", "and the last word");
  ASSERT_TRUE(sees("<#pc:bob> and the last word"));
  screen().typeText("half a line");
  ASSERT_TRUE(inputRowIs("half a line+"));
  pause(200);  // the last frame is out
  expectWholeRedrawToMatch(screen(), 25);

  // A row short, the session page gives up its top row; what scrolls then
  // is drawn as rightly. The half line is dropped first: while a line is
  // being edited, received lines wait.
  screen().pressKey("Escape");
  ASSERT_TRUE(inputRowIs("+"));
  screen().resize(80, 24);
  ASSERT_TRUE(pollUntil(5.0, [&] { return screen().row(23).starts_with(" Yarnwick: joe"); }))
      << screen().capture();
  for (int i = 15; i <= 20; ++i) {
    bob().say("#pc", "line " + std::to_string(i) + words);
    if (i % 3 == 0) pause(40);
  }
  ASSERT_TRUE(sees("line 20 of a conversation", 30.0)) << screen().capture();
  pause(200);
  expectWholeRedrawToMatch(screen(), 24);
}

YARNWICK_ON_EACH_SERVER(ScreenUpdates);

}  // namespace
}  // namespace yarnwick::e2e
