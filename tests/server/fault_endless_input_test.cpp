// Input the program does not control never makes it hold more than one
// line: an endless line without a line feed is dropped up to its line feed,
// and an endless stream of unknown lines leaves nothing behind but the
// screen.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "server/server_line_reader.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

constexpr std::size_t kLongest = 32767;

// The bytes arrive in pieces, one after the other, as a line does.
void arriveInPieces(Scenario& t, const std::string& bytes) {
  constexpr std::size_t kPiece = 1000;
  double at = 0.0;
  for (std::size_t i = 0; i < bytes.size(); i += kPiece, at += 0.0001) {
    t.receiveBytes(bytes.substr(i, kPiece), at);
  }
}

struct LongLineCase {
  std::size_t length;  // bytes before the line feed
  bool kept;
};

TEST(EndlessInput, ALineLongerThanTheLongestTextIsDroppedUpToItsLineFeed) {
  const std::vector<LongLineCase> cases = {
      {kLongest - 1, true}, {kLongest, true}, {kLongest + 1, false}, {200000, false}};
  for (const LongLineCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes");
    Scenario t;
    t.startSession();
    arriveInPieces(t, std::string(c.length, 'x') + "\nnext\r\n");
    std::optional<std::string> line;
    ASSERT_EQ(t.run([&] { line = readServerLine(t.s); }), RunEnd::Returned);
    if (c.kept) {
      ASSERT_TRUE(line.has_value());
      EXPECT_EQ(line->size(), c.length);
    } else {
      EXPECT_EQ(line, std::nullopt);
    }
    // Nothing of the dropped line is carried into the next one.
    ASSERT_EQ(t.run([&] { line = readServerLine(t.s); }), RunEnd::Returned);
    EXPECT_EQ(line, "next\r");
  }
}

TEST(EndlessInput, AStreamOfUnknownLinesLeavesOnlyTheScreenBehind) {
  Scenario t;
  t.startSession();
  constexpr int kLines = 5000;
  auto lineText = [](int n) { return "unknown " + std::to_string(n) + " of a stream"; };
  for (int n = 1; n <= kLines; ++n) t.receive(lineText(n), n * 0.001);
  EXPECT_EQ(t.runLoop(), RunEnd::ScriptExhausted);

  EXPECT_EQ(t.serial.bytesWaiting(), 0);
  EXPECT_TRUE(t.s.enteredLine.empty());
  EXPECT_EQ(t.s.history.browseIndex, 0);
  for (const std::string& slot : t.s.history.slots) EXPECT_TRUE(slot.empty());
  // The area has scrolled: the last lines stand at its foot, in order.
  t.expectRow(22, lineText(kLines));
  t.expectRow(21, lineText(kLines - 1));
  t.expectRow(1, lineText(kLines - 21));
  t.expectRow(23, "");
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
}

}  // namespace
}  // namespace yarnwick::testing
