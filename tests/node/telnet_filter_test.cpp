// Telnet from a caller: negotiation answered once and taken out, the data
// passed on as the modem would have had it.
#include "node/io/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yarnwick::node {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

constexpr int kIac = 255, kDont = 254, kDo = 253, kWont = 252, kWill = 251, kSb = 250, kSe = 240;

TEST(TelnetFilter, TheGreetingOffersEchoAndCharacterAtATime) {
  TelnetFilter filter;
  EXPECT_EQ(filter.greeting(), bytes({kIac, kWill, 1, kIac, kWill, 3, kIac, kDo, 3}));
}

TEST(TelnetFilter, EachNegotiationItsAnswerAndTheDataLeft) {
  struct Case {
    std::string from;
    std::string data;
    std::string replies;
  };
  const std::vector<Case> cases{
      {"ATDT1\r", "ATDT1\r", ""},
      {"AT\r\n", "AT\r", ""},
      {bytes({'A', 'T', '\r', 0}), "AT\r", ""},
      {"\r\r", "\r\r", ""},
      {bytes({kIac, kIac, 'x'}), bytes({kIac, 'x'}), ""},
      // Already agreed in the greeting: no answer, no loop.
      {bytes({kIac, kDo, 1, kIac, kDo, 3, kIac, kWill, 3}), "", ""},
      // Terminal type and window size are not offered.
      {bytes({kIac, kDo, 24, 'a', kIac, kWill, 31}), "a",
       bytes({kIac, kWont, 24, kIac, kDont, 31})},
      // Told to stop echoing: agreed once, and asked again: agreed again.
      {bytes({kIac, kDont, 1, kIac, kDont, 1, kIac, kDo, 1}), "",
       bytes({kIac, kWont, 1, kIac, kWill, 1})},
      {bytes({kIac, kWont, 3}), "", ""},
      {bytes({'a', kIac, kSb, 24, 0, 'x', 't', 'e', 'r', 'm', kIac, kSe, 'b'}), "ab", ""},
      {bytes({kIac, 241, 'c'}), "c", ""},  // NOP
  };
  for (const Case& c : cases) {
    TelnetFilter filter;
    filter.greeting();
    std::string replies;
    EXPECT_EQ(filter.fromCaller(c.from, replies), c.data) << ::testing::PrintToString(c.from);
    EXPECT_EQ(replies, c.replies) << ::testing::PrintToString(c.from);
  }
}

TEST(TelnetFilter, ACommandSplitBetweenReadsIsStillACommand) {
  TelnetFilter filter;
  filter.greeting();
  std::string replies;
  std::string data = filter.fromCaller(bytes({'A', kIac}), replies);
  data += filter.fromCaller(bytes({kDo}), replies);
  data += filter.fromCaller(bytes({24, 'T'}), replies);
  EXPECT_EQ(data, "AT");
  EXPECT_EQ(replies, bytes({kIac, kWont, 24}));
}

TEST(TelnetFilter, AnIacByteInTheDataGoesOutDoubled) {
  EXPECT_EQ(TelnetFilter::toCaller(bytes({'a', kIac, 'b'})), bytes({'a', kIac, kIac, 'b'}));
}

}  // namespace
}  // namespace yarnwick::node
