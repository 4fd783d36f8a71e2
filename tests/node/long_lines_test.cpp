// Lines the caller types that today's servers would refuse as too long.
#include "node/gateway/long_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "node/gateway/gateway.h"
#include "node/node_invariants.h"
#include "scripted_caller.h"
#include "support/sample_words.h"

namespace yarnwick::node {
namespace {

using yarnwick::testing::words;

// The texts of a split message, checked piece by piece: the same head,
// room for the relayed prefix, no character cut in two.
std::vector<std::string> piecesOf(const FittedLine& fitted, const std::string& head,
                                  std::size_t prefix) {
  // Failures here are non-fatal, so all the pieces are checked and returned even when one is
  // wrong.
  std::vector<std::string> texts;
  for (const std::string& line : fitted.lines) {
    // rfind with position 0 can match only at the start, which makes it a starts-with test.
    EXPECT_EQ(line.rfind(head, 0), 0u) << line;
    EXPECT_LE(prefix + line.size(), kServerLineLimit) << line;
    const std::string text = line.substr(head.size());
    EXPECT_FALSE(text.empty());
    // A UTF-8 continuation byte has 10 as its top bits: 0xA9 & 0xC0 is 0x80, while the lead byte
    // 0xC3 gives 0xC0. A piece starting with the former would begin in mid-character.
    EXPECT_NE(static_cast<unsigned char>(text[0]) & 0xC0, 0x80) << "a character cut: " << line;
    texts.push_back(text);
  }
  return texts;
}

std::string joined(const std::vector<std::string>& texts, const std::string& between) {
  std::string all;
  // No separator goes in while the result is still empty, so it stands only between texts.
  for (const std::string& t : texts) all += (all.empty() ? "" : between) + t;
  return all;
}

TEST(LongLines, AMessageTooLongGoesInPiecesCutAtBlanks) {
  const std::string head = "PRIVMSG #pc :";
  for (const std::size_t length : {1024u, 600u, 2000u}) {
    const std::string text = words(length);
    // 107 is the prefix length expected before the server has said anything, 4 + 30 + 10 + 63 in
    // the prefix test below.
    const FittedLine fitted = fitForServer(head + text, 107);
    EXPECT_FALSE(fitted.refused);
    const std::vector<std::string> pieces = piecesOf(fitted, head, 107);
    // Rounding down and adding one counts the full pieces and the rest. Cutting at blanks leaves
    // pieces short, so a new length fits here only if those gaps don't add up to another piece.
    EXPECT_EQ(pieces.size(), length / (kServerLineLimit - 107 - head.size()) + 1) << length;
    // Cut at blanks, each taking its blank with it.
    EXPECT_EQ(joined(pieces, " "), text);
    for (const std::string& p : pieces) EXPECT_NE(p.back(), ' ') << p;
  }
}

TEST(LongLines, TextWithoutBlanksIsCutAtTheLimitNeverInsideACharacter) {
  const std::string head = "NOTICE bob :";
  // The second text is 500 two-byte characters, 1000 bytes, so a cut by bytes alone could fall
  // inside one.
  const std::vector<std::string> texts{std::string(600, 'x'), [] {
                                         std::string e;
                                         for (int i = 0; i < 500; ++i) e += "\xC3\xA9";
                                         return e;
                                       }()};
  for (const std::string& text : texts) {
    const FittedLine fitted = fitForServer(head + text, 40);
    const std::vector<std::string> pieces = piecesOf(fitted, head, 40);
    EXPECT_GE(pieces.size(), 2u);
    // Joined with nothing between, the pieces must give back each byte: no blank is there to be
    // dropped.
    EXPECT_EQ(joined(pieces, ""), text);
  }
}

TEST(LongLines, LinesThatFitPassAndOthersTooLongAreRefused) {
  EXPECT_EQ(fitForServer("PRIVMSG #pc :hi", 107).lines,
            (std::vector<std::string>{"PRIVMSG #pc :hi"}));
  // The length is given because a plain literal would end at the NUL; 13 bytes of head and 3 of
  // text make 16.
  const std::string nul("PRIVMSG #pc :a\0b", 16);
  EXPECT_EQ(fitForServer(nul, 107).lines, (std::vector<std::string>{"PRIVMSG #pc :ab"}));
  // Any line up to the limit itself goes; only a message needs room for the prefix.
  const std::string topic = "TOPIC #pc :" + std::string(kServerLineLimit - 11, 't');
  EXPECT_EQ(fitForServer(topic, 107).lines, (std::vector<std::string>{topic}));
  // Refused are a non-message one byte over, a message whose target leaves no room for text, and
  // one whose long text has no colon before it.
  for (const std::string& line : {topic + "t", "PRIVMSG " + std::string(500, '#') + " :hi",
                                  "PRIVMSG #pc " + std::string(600, 'x')}) {
    const FittedLine fitted = fitForServer(line, 107);
    EXPECT_TRUE(fitted.refused) << line.substr(0, 20);
    EXPECT_TRUE(fitted.lines.empty());
  }
  GatewayOutput out;
  out.toServer = {"nick joe", topic + "t", "JOIN #pc"};
  fitForServer(out, 107);
  // The refused line alone is taken out; its neighbours keep their order and the caller gets one
  // notice.
  EXPECT_EQ(out.toServer, (std::vector<std::string>{"nick joe", "JOIN #pc"}));
  EXPECT_EQ(out.toCaller,
            (std::vector<std::string>{"NOTICE * :*** That line is too long to send."}));
}

TEST(LongLines, TheRelayedPrefixIsLearntFromWhatTheServerSaysOfTheCaller) {
  struct Case {
    std::vector<std::string> server;
    std::size_t prefix;
  };
  // Each sum is the punctuation of ":nick!user@host " (4), then nick, user and host. Parts not yet
  // learnt count as 30, 10 and 63. Another user's JOIN changes nothing, 396 gives only the host,
  // and in the last case NICK changes only the nick: the host stays at 9 bytes, not the 1 of "h".
  const std::vector<Case> cases{
      {{}, 4 + 30 + 10 + 63},
      {{":srv 001 me :Welcome"}, 4 + 2 + 10 + 63},
      {{":srv 001 me :Welcome", ":me!~me@127.0.0.1 JOIN #pc"}, 4 + 2 + 3 + 9},
      {{":srv 001 me :Welcome", ":bob!~bob@a.very.long.host.example JOIN #pc"}, 4 + 2 + 10 + 63},
      {{":srv 001 me :Welcome", ":srv 396 me cloak :is now your displayed host"}, 4 + 2 + 10 + 5},
      {{":srv 001 me :Welcome", ":srv 311 me me ~u h.example * :Me"}, 4 + 2 + 2 + 9},
      {{":srv 001 me :Welcome", ":me!~me@127.0.0.1 JOIN #pc", ":me!~me@h NICK :longer"},
       4 + 6 + 3 + 9},
  };
  // A message just short enough for the prefix goes whole; a byte more and
  // it goes in two.
  const std::string head = "privmsg #pc ";
  for (const Case& c : cases) {
    for (const std::size_t more : {0, 1}) {
      // What a Gateway has learnt stays with it, so each round starts with a new one.
      Gateway gateway;
      GatewayOutput out;
      for (const std::string& line : c.server) gateway.fromServer(line, 0, out);
      // The room is reckoned with the colon the caller leaves out, since the message sent on has
      // it.
      const std::size_t room = kServerLineLimit - c.prefix - std::string("PRIVMSG #pc :").size();
      // Emptied so that only the lines made from the caller's message are counted.
      out = GatewayOutput();
      gateway.fromCaller(head + std::string(room + more, 'x'), 0, out);
      EXPECT_EQ(out.toServer.size(), 1 + more) << ::testing::PrintToString(c.server);
    }
  }
}

TEST(LongLines, AParagraphTypedReachesTheServerInMessagesAndTheCallGoesOn) {
  NodeSettings settings;
  settings.terminal.hosts["irc"] = HostAddress{"127.0.0.1", "16667"};
  testing::ScriptedCall call(settings, 2400, LineCharset::Ascii);
  call.connectToHost();
  call.hostSends(":srv 001 me :Welcome\r\n:me!~me@127.0.0.1 JOIN #pc\r\n");
  // Takes what the caller has heard so far, so that the later check sees the echo alone.
  call.heard();
  const std::string text = words(1024);
  call.type("privmsg #pc " + text + "\r");
  const std::string got = call.hostGot();
  EXPECT_TRUE(testing::areServerLines(got));
  // The JOIN above sets the prefix to 4 + 2 + 3 + 9 = 18 bytes, and 1024 bytes of text then need
  // three messages.
  EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 3) << got;
  EXPECT_EQ(call.heard(), "privmsg #pc " + text + "\r\n") << "only the echo";
  call.type("quit\r");
  EXPECT_EQ(call.hostGot(), "quit\r\n");
}

}  // namespace
}  // namespace yarnwick::node
