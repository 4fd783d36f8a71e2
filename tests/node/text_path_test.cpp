// What other users and servers write reaches a seven-bit caller as plain,
// harmless text: foreign letters in ASCII, no control byte inside a line,
// one line for each line sent. Every case also checks the two promises of
// node_invariants.h on all the node said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/call/text_codec.h"
#include "node/gateway/numeric_notices.h"
#include "node/node_invariants.h"
#include "node/program/node_options.h"
#include "scripted_caller.h"

namespace yarnwick::node {
namespace {

using testing::areServerLines;
using testing::isSevenBitCallerStream;
using testing::ScriptedCall;

NodeSettings withIrcHost() {
  NodeSettings settings;
  settings.terminal.hosts["irc"] = HostAddress{"127.0.0.1", "16667"};
  return settings;
}

// A seven-bit caller registered as "me" on the server "srv".
class SevenBitCall {
 public:
  SevenBitCall() : call_(withIrcHost(), 2400, LineCharset::Ascii) {
    call_.connectToHost();
    call_.hostSends(":srv 001 me :Welcome\r\n");
    call_.heard();
  }
  // What the caller hears for what the server sends.
  std::string hears(const std::string& serverLines) {
    call_.hostSends(serverLines);
    std::string heard = call_.heard();
    EXPECT_TRUE(isSevenBitCallerStream(heard)) << ::testing::PrintToString(heard);
    return heard;
  }
  // What the server gets for what the caller types.
  std::string sends(const std::string& typed) {
    call_.type(typed);
    std::string got = call_.hostGot();
    EXPECT_TRUE(areServerLines(got)) << ::testing::PrintToString(got);
    return got;
  }
  ScriptedCall& call() { return call_; }

 private:
  ScriptedCall call_;
};

TEST(SevenBitCaller, ForeignLettersArriveAsAscii) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Tr\xC3\xA8s bien", "Tres bien"},
      {"on d\xC3\xAEne ce soir", "on dine ce soir"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e aus K\xC3\xB6ln",
       "Grusse aus Koln"},
      {"na\xC3\xAFve fa\xC3\xA7"
       "ade \xC5\x93uvre",
       "naive facade oeuvre"},
      {"\xE2\x82\xAC"
       "5",
       "EUR5"},
      {"\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1", "????u???"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "???"},
      {"smile \xF0\x9F\x98\x80!", "smile ?!"},
      // Not UTF-8: each stray byte read as Latin-1, still ASCII.
      {"caf\xE9", "cafe"},
      {"\xC3\xA9t\xE9", "ete"},
      {"a\x80z", "a?z"},
      {"cut \xC3", "cut A"},
      {"\xF0\x9F\x98", "d??"},
  };
  SevenBitCall call;
  for (const auto& [utf8, ascii] : cases) {
    EXPECT_EQ(call.hears(":bob!b@h PRIVMSG #pc :" + utf8 + "\r\n"),
              ":bob PRIVMSG #pc :" + ascii + "\r\n")
        << utf8;
  }
}

TEST(EightBitCaller, LettersTravelInCodePage437OnTheLineAndInUtf8ToTheServer) {
  NodeSettings settings = withIrcHost();
  settings.modem.sevenBit = false;
  ScriptedCall call(settings, 2400, LineCharset::CodePage437);
  call.connectToHost();
  call.hostSends(":bob!b@h PRIVMSG #pc :Tr\xC3\xA8s \xE2\x98\xBA\r\n");
  EXPECT_EQ(call.heard(), ":bob PRIVMSG #pc :Tr\x8As :)\r\n");
  call.type("privmsg #pc Tr\x8As bien\x07\r");
  EXPECT_EQ(call.heard(), "privmsg #pc Tr\x8As bien\r\n");
  EXPECT_EQ(call.hostGot(), "PRIVMSG #pc :Tr\xC3\xA8s bien\x07\r\n");
}

// Each kind of text a server or another user controls, with X where the
// text goes, and the line the caller then receives.
struct TextKind {
  std::string server;
  std::string caller;
};

const std::vector<TextKind>& textKinds() {
  static const std::vector<TextKind> kinds{
      {":bob!b@h PRIVMSG #pc :hi X there", ":bob PRIVMSG #pc :hi X there"},
      {":bob!b@h NOTICE me :X", ":bob NOTICE me :X"},
      {":bob!b@h TOPIC #pc :X", ":bob TOPIC #pc :X"},
      {":bob!b@h QUIT :X", ":bob QUIT :X"},
      {":bob!b@h KICK #pc ann :X", ":bob KICK #pc ann :X"},
      {":X!b@h PRIVMSG #pc :hi", ":X PRIVMSG #pc :hi"},
      {":bob!b@h JOIN :#X", ":bob JOIN #X"},
      {":srv 301 me bob :X", ":srv 301 me bob :X"},
      {":srv 311 me bob bu X * :Bob", ":srv 311 me bob bu X * :Bob"},
      {":srv 311 me bob bu h * :X", ":srv 311 me bob bu h * :X"},
      {":srv 312 me bob X :desc", ":srv 312 me X :desc"},
      {":srv 352 me #pc bu h srv bob H :0 X", "WHOREPLY #pc bu h srv bob H :X"},
      {":srv 332 me #pc :X", ":srv 332 me #pc :X"},
      {":srv 001 me :X", "NOTICE * :*** X"},
      {":srv 372 me :- X", "NOTICE * :- X"},
  };
  return kinds;
}

std::string with(std::string text, const std::string& x) {
  return text.replace(text.find('X'), 1, x);
}

TEST(SevenBitCaller, NoControlByteFromOutsideActsInsideALine) {
  std::vector<char> controls;
  for (int b = 0; b < 32; ++b) {
    if (b != '\r' && b != '\n') controls.push_back(static_cast<char>(b));  // these end lines
  }
  controls.push_back(127);
  SevenBitCall call;
  for (const TextKind& kind : textKinds()) {
    for (const char c : controls) {
      const std::string inside = std::string("a") + c + "z";
      const std::string left = c == '\t' ? "a z" : "az";
      EXPECT_EQ(call.hears(with(kind.server, inside) + "\r\n"), with(kind.caller, left) + "\r\n")
          << kind.server << " with byte " << static_cast<int>(c);
    }
  }
}

TEST(SevenBitCaller, AnInjectedLineArrivesAsOneHarmlessLine) {
  const std::vector<TextKind> cases{
      // A line feed in code page 437 ("è" is byte 0x8A) once began a new line.
      {":bob!b@h PRIVMSG #pc :voil\xC3\xA0 \xC3\xA8:alice JOIN #spy",
       ":bob PRIVMSG #pc :voila e:alice JOIN #spy"},
      {":bob!b@h PRIVMSG #pc :x\xC3\xA8NO CARRIER", ":bob PRIVMSG #pc :xeNO CARRIER"},
      {":bob!b@h TOPIC #pc :x\xC3\xA8NO CARRIER", ":bob TOPIC #pc :xeNO CARRIER"},
      {":bob!b@h QUIT :x\xC3\xA8NO CARRIER", ":bob QUIT :xeNO CARRIER"},
      {":bob!b@h PRIVMSG #pc :hi\xC3\xA8:alice PRIVMSG #pc :spoofed",
       ":bob PRIVMSG #pc :hie:alice PRIVMSG #pc :spoofed"},
      // Plain ASCII control bytes: overprinting, clearing, moving the cursor.
      {":bob!b@h PRIVMSG #pc :" + std::string(10, '\b') + "<#pc:carol> I am carol",
       ":bob PRIVMSG #pc :<#pc:carol> I am carol"},
      {":bob!b@h PRIVMSG #pc :\x0C"
       "cleared",
       ":bob PRIVMSG #pc :cleared"},
      {":bob!b@h PRIVMSG #pc :\x0B"
       "row one",
       ":bob PRIVMSG #pc :row one"},
      {":bob!b@h PRIVMSG #pc :on d\xC3\xAEne \xC3\xAF \xC3\xAA \xC3\xA7",
       ":bob PRIVMSG #pc :on dine i e c"},
  };
  SevenBitCall call;
  for (const TextKind& c : cases) {
    EXPECT_EQ(call.hears(c.server + "\r\n"), c.caller + "\r\n") << c.server;
  }
}

TEST(SevenBitCaller, TheCallersOwnBytesAreEchoedAndSentAsSevenBitText) {
  SevenBitCall call;
  // The line keeps seven bits of each byte; the echo shows no control byte.
  EXPECT_EQ(call.sends("privmsg #pc \xE8t\xE9\x07!\r"), "PRIVMSG #pc :hti\x07!\r\n");
  EXPECT_EQ(call.call().heard(), "privmsg #pc hti!\r\n");
}

TEST(NodeOptions, EveryLineDefaultsToSevenBitsAndEightBitsAreAskedFor) {
  const std::vector<std::vector<std::string>> lines{
      {}, {"--pty", "/tmp/x"}, {"--listen", "0"}, {"--device", "/dev/null", "--speed", "2400"}};
  for (const auto& words : lines) {
    EXPECT_EQ(lineCharset(parseNodeOptions(words)), LineCharset::Ascii)
        << ::testing::PrintToString(words);
    std::vector<std::string> eight = words;
    eight.insert(eight.end(), {"--framing", "8N1"});
    EXPECT_EQ(lineCharset(parseNodeOptions(eight)), LineCharset::CodePage437)
        << ::testing::PrintToString(eight);
  }
}

TEST(NumericNotices, TimesReadAsDatesInUtc) {
  EXPECT_EQ(readableTime("0"), "Thu Jan 01 00:00:00 1970");
  EXPECT_EQ(readableTime("1700000000"), "Tue Nov 14 22:13:20 2023");
  EXPECT_EQ(readableTime("soon"), "soon");
  EXPECT_EQ(readableTime("-5"), "-5");
}

}  // namespace
}  // namespace yarnwick::node
