// Cutting a byte stream into lines: whatever pieces the bytes arrive in,
// the same lines come out, and the tail of an overlong line is dropped.
#include "node/call/line_cutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yarnwick::node {
namespace {

constexpr std::size_t kLimit = 8;

struct CutCase {
  std::string bytes;
  std::vector<std::string> lines;
  std::string partial;  // left over, waiting for its line end
};

std::vector<std::string> cut(LineCutter& cutter, const std::vector<std::string>& pieces) {
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    cutter.feed(piece, [&](std::string_view line) { lines.emplace_back(line); });
  }
  return lines;
}

// The bytes whole, one at a time, and split in two at every place.
std::vector<std::vector<std::string>> waysToSend(const std::string& bytes) {
  std::vector<std::vector<std::string>> ways{{bytes}, {}};
  for (const char c : bytes) ways[1].emplace_back(1, c);
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    ways.push_back({bytes.substr(0, at), bytes.substr(at)});
  }
  return ways;
}

TEST(LineCutter, TheSameLinesComeOutHoweverTheBytesArrive) {
  const std::vector<CutCase> cases{
      {"abc\r\ndef\n", {"abc", "def"}, ""},
      {"one\rtwo\r\n\r\nthree\n\n", {"one", "two", "three"}, ""},
      {"\r\n\n\r", {}, ""},
      {"abc", {}, "abc"},
      {"abc\r\nde", {"abc"}, "de"},
      // At the limit a line is passed on at once and its tail dropped.
      {"1234567\n", {"1234567"}, ""},
      {"12345678\r\nnext\n", {"12345678", "next"}, ""},
      {"123456789xyz\nab\n", {"12345678", "ab"}, ""},
      {"12345678901234567890\rq\r", {"12345678", "q"}, ""},
      {"12345678", {"12345678"}, ""},
      {"123456789", {"12345678"}, ""},
      {"12345678\n12345678\n", {"12345678", "12345678"}, ""},
  };
  for (const CutCase& c : cases) {
    for (const std::vector<std::string>& pieces : waysToSend(c.bytes)) {
      LineCutter cutter(kLimit);
      EXPECT_EQ(cut(cutter, pieces), c.lines) << c.bytes << " in " << pieces.size() << " pieces";
      EXPECT_EQ(cutter.partial(), c.partial) << c.bytes << " in " << pieces.size() << " pieces";
    }
  }
}

TEST(LineCutter, ClearingForgetsThePartialLineAndTheTailBeingDropped) {
  using Lines = std::vector<std::string>;
  LineCutter cutter(kLimit);
  EXPECT_EQ(cut(cutter, {"half"}), Lines{});
  cutter.clear();
  EXPECT_EQ(cut(cutter, {"new\n"}), Lines{"new"});
  EXPECT_EQ(cut(cutter, {"1234567890"}), Lines{"12345678"});
  cutter.clear();
  EXPECT_EQ(cut(cutter, {"after\n"}), Lines{"after"});
}

}  // namespace
}  // namespace yarnwick::node
