// Text conversion for the caller's screen, and the node's option words.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "node/call/text_codec.h"
#include "node/gateway/mirc_formatting.h"
#include "node/program/node_options.h"

namespace yarnwick::node {
namespace {

// Checks three independent conversions by table: UTF-8 to the caller's character set, mIRC codes
// out of a text, and command-line words into NodeOptions. Each codec case goes through both line
// charsets, so one input shows what eight bits keep and seven must spell out: "ß" is the single
// byte E1 in code page 437 but "ss" in ASCII. The option tests pair accepted words and their
// defaults with words that must throw.
struct CodecCase {
  std::string utf8;
  std::string cp437;
  std::string ascii;
};

TEST(TextCodec, TransliteratesUtf8ForEightAndSevenBitLines) {
  const std::vector<CodecCase> cases{
      {"plain text", "plain text", "plain text"},
      {"caf\xC3\xA9", "caf\x82", "cafe"},
      {"\xC3\xBC"
       "ber \xC3\x9F",
       "\x81"
       "ber \xE1",
       "uber ss"},
      {"\xE2\x82\xAC"
       "5",
       "EUR5", "EUR5"},
      {"\xE2\x80\x9Cq\xE2\x80\x9D", "\"q\"", "\"q\""},
      {"smile \xF0\x9F\x98\x80!", "smile ?!", "smile ?!"},
      // Not UTF-8: taken as Latin-1, as older clients send it.
      {"caf\xE9", "caf\x82", "cafe"},
  };
  const TextCodec wide(LineCharset::CodePage437);
  const TextCodec narrow(LineCharset::Ascii);
  for (const CodecCase& c : cases) {
    EXPECT_EQ(wide.toLine(c.utf8), c.cp437) << c.utf8;
    EXPECT_EQ(narrow.toLine(c.utf8), c.ascii) << c.utf8;
  }
}

TEST(MircFormatting, CodesGoAndTheirTextStays) {
  // Literals are split after a code because a hex escape takes every hex digit that follows: the
  // "b" of "bold" would become part of \x02.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"\x02"
       "bold\x02",
       "bold"},
      {"\x03"
       "4red\x03",
       "red"},
      {"\x03"
       "04,12both",
       "both"},
      {"\x03"
       "4,x",
       ",x"},  // a comma without a number is text
      {"\x03"
       "123",
       "3"},  // colour numbers have two digits at most
      {"\x04"
       "FF0000hex",
       "hex"},
      {"\x1D"
       "i\x1F"
       "u\x16r\x1E"
       "s\x11m\x0F",
       "iursm"},
      {"no codes, 5 + 3", "no codes, 5 + 3"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(stripMircFormatting(in), out);
}

TEST(NodeOptions, TheWordsOfTheCommandLine) {
  const NodeOptions o = parseNodeOptions(
      splitOptionWords("--host irc=127.0.0.1:16667 --host Other=::1:7000 --busy --raw "
                       "--listen 16900 --speed 9600"));
  EXPECT_EQ(o.settings.terminal.hosts.at("irc"), (HostAddress{"127.0.0.1", "16667"}));
  // Host names are stored in lower case, and the port is what follows the last colon, so
  // "::1:7000" gives the address "::1".
  EXPECT_EQ(o.settings.terminal.hosts.at("other"), (HostAddress{"::1", "7000"}));
  EXPECT_TRUE(o.settings.modem.busyNextCall);
  EXPECT_FALSE(o.settings.modem.noAnswerNextCall);
  EXPECT_TRUE(o.settings.terminal.raw);
  ASSERT_TRUE(o.listen);
  EXPECT_EQ(o.listen->address, "127.0.0.1");
  EXPECT_EQ(o.listen->port, "16900");
  EXPECT_EQ(o.speed, 9600);

  const NodeOptions d = parseNodeOptions({"--device", "/dev/ttyS0", "--speed=2400", "--framing",
                                          "7E1", "--no-answer", "--listen", "0.0.0.0:23"});
  EXPECT_EQ(d.device, "/dev/ttyS0");
  EXPECT_TRUE(d.settings.modem.sevenBit);
  EXPECT_TRUE(d.settings.modem.noAnswerNextCall);
  EXPECT_EQ(d.listen->address, "0.0.0.0");
  // Brackets around an IPv6 address are taken off.
  EXPECT_EQ(parseNodeOptions({"--listen", "[::1]:2323"}).listen->address, "::1");
  // Gathering is off unless asked for, and accepts 0 to 1000 with both ends included; -1 and 1001
  // are refused in the next test.
  EXPECT_EQ(parseNodeOptions({}).gather, 0);
  EXPECT_EQ(parseNodeOptions({"--gather", "250"}).gather, 250);
  EXPECT_EQ(parseNodeOptions({"--gather", "0"}).gather, 0);
  EXPECT_EQ(parseNodeOptions({"--gather=1000"}).gather, 1000);
}

TEST(NodeOptions, MalformedWordsAreRefused) {
  // Numbers must be whole words, so "2m" and "1/4" are not read as 2 and 1. A switch such as --raw
  // takes no value, and --device is refused without a --speed.
  const std::vector<std::vector<std::string>> bad{
      {"--bogus"},         {"--host"},           {"--host", "irc"},
      {"--host", "irc=h"}, {"--host", "=h:1"},   {"--host", "irc=h:99999"},
      {"--speed", "2401"}, {"--framing", "7N2"}, {"--listen", "port"},
      {"--gather", "-1"},  {"--gather", "1001"}, {"--gather", "1/4"},
      {"--lines", "0"},    {"--raw=yes"},        {"--device", "/dev/ttyS0"},
      {"--idle", "-1"},    {"--idle", "2m"},     {"--per-address", "0"},
  };
  for (const auto& words : bad) {
    EXPECT_THROW(parseNodeOptions(words), std::invalid_argument) << ::testing::PrintToString(words);
  }
}

}  // namespace
}  // namespace yarnwick::node
