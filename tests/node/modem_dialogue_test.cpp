// The modem and terminal-server dialogue against a scripted caller: the
// bytes each way, call by call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/common/host_table.h"
#include "scripted_caller.h"

namespace yarnwick::node {
namespace {

using testing::ScriptedCall;

// What a caller hears straight after CONNECT. The prompt ends in a space and no line end, and the
// tests compare whole streams, so a changed byte here shows up in each dialling test.
constexpr std::string_view kGreetingAndPrompt = "\r\nTolva node\r\n\r\nWhich Host? ";

// The table maps the name "irc" to port 16667 on purpose: a request for "irc 6667" must open
// 16667, which tells the table's port apart from the one typed.
NodeSettings withIrcHost() {
  NodeSettings settings;
  settings.terminal.hosts["irc"] = HostAddress{"127.0.0.1", "16667"};
  return settings;
}

// The search is for lower-case substrings, so "disconnected" counts as "connect", while the
// modem's own CONNECT and a capitalised "Connection" do not.
bool holdsEitherWord(const std::string& text) {
  return text.find("connect") != std::string::npos || text.find("cleared") != std::string::npos;
}

// A call relaying to its host, then "+++" between two guard times: the
// modem in command mode, its OK already heard.
void escapeToCommandMode(ScriptedCall& call) {
  call.connectToHost();
  // S12 counts fiftieths of a second and starts at 50, which is one second. The 1500 ms before the
  // plus signs and the 1100 ms after them both exceed it; a shorter wait would leave the "+++" as
  // text.
  call.wait(1500);
  call.type("+++");
  call.wait(1100);
  // Reading takes what has been heard so far, so the caller of this helper compares only what
  // comes after the OK.
  call.heard();
}

TEST(ModemDialogue, ACallThatGoesStraightThrough) {
  ScriptedCall call(withIrcHost(), 9600);
  call.type("ATDT5551234\r");
  // The first CR is the echo of the one typed; the CR LF after it opens the result. That is why
  // "\r\r\n" stands between a command and its answer throughout these tests.
  EXPECT_EQ(call.heard(), "ATDT5551234\r\r\nCONNECT 9600\r\n" + std::string(kGreetingAndPrompt));

  call.type("\r\r\r\r\r");  // the caller's answer to a lower-case s
  // An empty line at the host prompt is neither echoed nor answered with a new prompt, and it
  // opens nothing.
  EXPECT_EQ(call.heard(), "");
  EXPECT_FALSE(call.opened());

  call.type("telnetirc 6667\r");
  EXPECT_EQ(call.opened(), (HostAddress{"127.0.0.1", "16667"}));
  // The echo of the request has no line end yet. It comes with the answer, as the CR LF in front
  // of "connect".
  EXPECT_EQ(call.heard(), "telnetirc 6667");
  call.hostAnswers();
  EXPECT_EQ(call.heard(), "\r\nconnect\r\n");

  call.type("user joe 1 1 Joe Smith\r");
  EXPECT_EQ(call.heard(), "user joe 1 1 Joe Smith\r\n");
  // The USER line is rebuilt: the two middle parameters become "0" and "*", and the real name gets
  // a colon, without which "Smith" would be a parameter of its own. The NICK line below needs no
  // such repair and goes out as typed.
  EXPECT_EQ(call.hostGot(), "USER joe 0 * :Joe Smith\r\n");
  call.type("nick joe\r");
  EXPECT_EQ(call.heard(), "nick joe\r\n");
  EXPECT_EQ(call.hostGot(), "nick joe\r\n");

  call.hostSends(":irc.test 001 joe :Welcome\r\n:bob!~bob@127.0.0.1 JOIN :#pc\r\n");
  EXPECT_EQ(call.heard(), "NOTICE * :*** Welcome\r\n:bob JOIN #pc\r\n");
}

TEST(ModemDialogue, BusyAnswersTheNextCallOnly) {
  NodeSettings settings;
  // The setting is used up by the first dial, so the same number typed again gets through. With no
  // speed given, the call connects at 2400.
  settings.modem.busyNextCall = true;
  ScriptedCall call(settings);
  call.type("ATDT5551234\r");
  EXPECT_EQ(call.heard(), "ATDT5551234\r\r\nBUSY\r\n");
  call.type("ATDT5551234\r");
  EXPECT_EQ(call.heard(), "ATDT5551234\r\r\nCONNECT 2400\r\n" + std::string(kGreetingAndPrompt));
}

TEST(ModemDialogue, NoAnswerWaitsTheCarrierTimeOfS7OrUntilAKeyAbortsTheCall) {
  NodeSettings settings;
  settings.modem.noAnswerNextCall = true;
  ScriptedCall call(settings);
  call.type("ATDT5551234\r");
  EXPECT_EQ(call.heard(), "ATDT5551234\r");
  call.wait(49000);
  EXPECT_EQ(call.heard(), "") << "S7 is 50 seconds";
  // 49000 and 1000 ms make exactly the 50 seconds of S7: the result is due at the deadline itself,
  // not after it.
  call.wait(1000);
  EXPECT_EQ(call.heard(), "\r\nNO CARRIER\r\n");
  call.type("ATD5551234\r");
  EXPECT_NE(call.heard().find("CONNECT 2400"), std::string::npos);

  settings.modem.noAnswerNextCall = true;
  ScriptedCall aborted(settings);
  // S7=5 is set earlier in the same line as the dial, so the registers must be stored before the
  // dialling starts. The CR typed below comes before those five seconds are over and yields NO
  // CARRIER, in spite of the @.
  aborted.type("ATS7=5DT@5551234\r");
  aborted.heard();
  aborted.type("\r");
  EXPECT_EQ(aborted.heard(), "\r\nNO CARRIER\r\n") << "a key aborts the dial";
  settings.modem.noAnswerNextCall = true;
  ScriptedCall quietAnswer(settings);
  quietAnswer.type("ATS7=5DT@5551234\r");
  quietAnswer.heard();
  // The same dial string left alone for its 5 seconds ends in NO ANSWER, where a dial without @
  // ends in NO CARRIER.
  quietAnswer.wait(5000);
  EXPECT_EQ(quietAnswer.heard(), "\r\nNO ANSWER\r\n") << "@ waits for a quiet answer";
}

TEST(ModemDialogue, ARefusedHostNeverLooksLikeConnectOrCleared) {
  // The last two reasons hold the words themselves: "peer disconnected" contains "connect" and
  // "call cleared" contains "cleared". Passing the reason on to the caller as it stands would fail
  // the test.
  const std::vector<std::string> reasons{"Connection refused", "Network is unreachable",
                                         "peer disconnected", "call cleared"};
  for (const std::string& reason : reasons) {
    NodeSettings settings = withIrcHost();
    // The request below gives an address instead of the table's name, so the port typed, 6667, is
    // the one opened.
    settings.terminal.anyHost = true;
    ScriptedCall call(settings);
    call.dialUp();
    call.type("telnet 127.0.0.1 6667\r");
    EXPECT_EQ(call.opened(), (HostAddress{"127.0.0.1", "6667"}));
    call.hostRefuses(reason);
    const std::string heard = call.heard();
    EXPECT_FALSE(holdsEitherWord(heard)) << heard;
    EXPECT_NE(heard.find("%Host unreachable"), std::string::npos) << heard;
    // After a refusal the call stays up and the prompt comes back, so the caller can ask for
    // another host without dialling again.
    EXPECT_TRUE(heard.ends_with("Which Host? ")) << heard;
  }
}

TEST(ModemDialogue, TheHostStageAnswersBadRequestsWithoutEitherWord) {
  // In turn: no host at all, a slash in the host, a port that is not a number, and a host with an
  // exclamation mark. The last also carries "connect" in the caller's own text, so its echo has to
  // be taken off before the search for the words.
  const std::vector<std::string> requests{"telnet\r", "telnet bad/host 6667\r",
                                          "telnet host.example 66x\r", "telnet disconnect! 1\r"};
  for (const std::string& request : requests) {
    ScriptedCall call;
    call.dialUp();
    call.type(request);
    std::string heard = call.heard();
    EXPECT_FALSE(call.opened()) << request;
    // The echo of the request is the caller's own text.
    const std::string echo = request.substr(0, request.size() - 1);
    // An rfind from position 0 that returns 0 means the text starts with the echo. It is an ASSERT
    // because the erase below would otherwise cut away part of the node's answer.
    ASSERT_EQ(heard.rfind(echo, 0), 0u) << heard;
    heard.erase(0, echo.size());
    EXPECT_FALSE(holdsEitherWord(heard)) << heard;
    EXPECT_TRUE(heard.ends_with("Which Host? ")) << request;
  }
}

TEST(ModemDialogue, TelnetRequestsInEveryShapeTheCallerSends) {
  struct Case {
    std::string line;
    HostAddress address;
  };
  // The space after "telnet" may be missing or doubled, and case does not matter. A table name
  // must match whole: "telnetirc.example.net 7000" gives irc.example.net and not the entry for
  // "irc". A bare host name without a port gets 6667.
  const std::vector<Case> cases{
      {"telnetirc 6667", {"127.0.0.1", "16667"}},
      {"telnet IRC 6667", {"127.0.0.1", "16667"}},
      {"telnet  irc.example.net 6667", {"irc.example.net", "6667"}},
      {"telnetirc.example.net 7000", {"irc.example.net", "7000"}},
      {"irc.example.net", {"irc.example.net", "6667"}},
      {"TELNET 10.1.2.3 6668", {"10.1.2.3", "6668"}},
  };
  for (const Case& c : cases) {
    const TelnetRequest request = readTelnetRequest(c.line, withIrcHost().terminal.hosts);
    EXPECT_EQ(request.kind, TelnetRequest::Kind::Host) << c.line;
    EXPECT_EQ(request.address, c.address) << c.line;
  }
}

TEST(ModemDialogue, TheHostClosingClearsTheCallAndDropsCarrier) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  call.hostSends("ERROR :Closing link\r\n");
  call.hostCloses("closed by remote host");
  // The order matters: the host's last line, then the reason for the end, then NO CARRIER. Were
  // carrier dropped first, the caller would get the rest while already back at the modem.
  EXPECT_EQ(
      call.heard(),
      "ERROR :Closing link\r\n\r\n%Call cleared - closed by remote host\r\n\r\nNO CARRIER\r\n");
  // The state is Command and not Escaped, since no call is left to return to.
  EXPECT_EQ(call.core().modemState(), Modem::State::Command);
  call.type("AT\r");
  EXPECT_EQ(call.heard(), "AT\r\r\nOK\r\n");
}

TEST(ModemDialogue, TheCallerHangingUpClosesTheHostAndTheNextCallStartsAfresh) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  // Were this half line kept, it would stand in front of the next dial command. The full echo and
  // the normal CONNECT below show that it is gone.
  call.type("ATE0");  // half a line, lost with the call
  call.callerHangsUp();
  EXPECT_TRUE(call.hostClosed());
  // A caller who hangs up gets no NO CARRIER; the result is for a call ended from the other side.
  EXPECT_EQ(call.heard(), "");
  call.type("ATDT5551234\r");
  EXPECT_EQ(call.heard(), "ATDT5551234\r\r\nCONNECT 2400\r\n" + std::string(kGreetingAndPrompt));
  call.type("telnetirc 6667\r");
  EXPECT_TRUE(call.opened());
}

TEST(ModemDialogue, EscapeNeedsItsGuardTimeOnBothSides) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  call.wait(1500);
  call.type("+++");
  // 500 ms is half of the guard time of one second; the 600 ms below bring it to 1100, and only
  // then does the OK come.
  call.wait(500);
  EXPECT_EQ(call.heard(), "") << "still inside the guard time after";
  call.wait(600);
  EXPECT_EQ(call.heard(), "\r\nOK\r\n");
  // IRC traffic waits while the caller talks to the modem.
  call.hostSends(":bob!b@h PRIVMSG #pc :hi\r\n");
  EXPECT_EQ(call.heard(), "");
  call.type("ATO\r");
  // The held line comes after CONNECT, so it cannot mix with the modem's answers, and it has been
  // rewritten like other traffic.
  EXPECT_EQ(call.heard(), "ATO\r\r\nCONNECT 2400\r\n:bob PRIVMSG #pc :hi\r\n");
  call.type("privmsg #pc back\r");
  EXPECT_EQ(call.hostGot(), "PRIVMSG #pc :back\r\n") << "the escape is not part of the line";
}

TEST(ModemDialogue, TrafficHeldInCommandModeIsCappedAndTheLossTold) {
  ScriptedCall call(withIrcHost());
  escapeToCommandMode(call);
  for (int i = 0; i < 5000; ++i) {
    call.hostSends(":bob!b@h PRIVMSG #pc :held line " + std::to_string(i) + "\r\n");
  }
  call.type("ATO\r");
  const std::string heard = call.heard();
  EXPECT_LE(heard.size(), OutgoingBytes::kCallerLimit);
  EXPECT_NE(heard.find(" lines lost: "), std::string::npos);
  EXPECT_TRUE(heard.ends_with(":bob PRIVMSG #pc :held line 4999\r\n"));
}

TEST(ModemDialogue, PlusSignsThatFallShortOfAnEscapeAreText) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  // Two plus signs after a long enough silence start like an escape. When the next byte is no
  // third one, they must return to the line in front of "x" and not be swallowed.
  call.wait(1500);
  call.type("++");
  call.wait(1100);
  call.type("x\r");
  EXPECT_EQ(call.hostGot(), "++x\r\n");
  call.wait(1500);
  // The same with the signs in two separate writes: the count has to carry over from one to the
  // next.
  call.type("+");
  call.type("+y\r");
  EXPECT_EQ(call.hostGot(), "++y\r\n");
  EXPECT_EQ(call.core().modemState(), Modem::State::Online);
}

TEST(ModemDialogue, PlusSignsInsideTextDoNotEscape) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  call.wait(1500);
  // Here silence follows but none comes before, as the letter "a" stands right in front of the
  // signs. Further down "+++x" has the silence before but not after. Either side missing keeps the
  // call online.
  call.type("privmsg #pc a+++");
  call.wait(3000);
  call.type("\r");
  EXPECT_EQ(call.heard(), "privmsg #pc a+++\r\n");
  call.wait(1500);
  call.type("+++x");
  call.wait(3000);
  EXPECT_EQ(call.heard(), "");
  EXPECT_EQ(call.core().modemState(), Modem::State::Online);
}

TEST(ModemDialogue, HangingUpFromCommandModeEndsTheCall) {
  ScriptedCall call(withIrcHost());
  escapeToCommandMode(call);
  call.type("ATH\r");
  EXPECT_EQ(call.heard(), "ATH\r\r\nOK\r\n");
  // ATH closes the host connection as well as the call, so the ATO that follows has nothing to
  // resume and gets NO CARRIER.
  EXPECT_TRUE(call.hostClosed());
  call.type("ATO\r");
  EXPECT_EQ(call.heard(), "ATO\r\r\nNO CARRIER\r\n");
}

TEST(ModemCommands, EachCommandLineAndItsAnswer) {
  struct Case {
    std::vector<std::string> typed;
    std::string heard;
  };
  const std::string connect = "\r\nCONNECT 2400\r\n" + std::string(kGreetingAndPrompt);
  const std::string info = "\r\nYarnwick node modem\r\n";
  // Settings last from line to line: after ATE0 the next "AT" is not echoed, and ATZ brings the
  // echo and S7=50 back. Bytes lose their top bit, so C1 D4 is 41 54, "AT". A/ repeats the last
  // command without a CR. At X4 a W in the number gives NO DIALTONE, at X3 NO CARRIER, and X0
  // leaves the speed out of CONNECT. A line without AT gets no answer at all.
  const std::vector<Case> cases{
      {{"AT\r"}, "AT\r\r\nOK\r\n"},
      {{"at\r"}, "at\r\r\nOK\r\n"},
      {{"ATZ\r"}, "ATZ\r\r\nOK\r\n"},
      {{"ATE0\r", "AT\r"}, "ATE0\r\r\nOK\r\n\r\nOK\r\n"},
      {{"ATE0\r", "ATZ\r", "AT\r"}, "ATE0\r\r\nOK\r\n\r\nOK\r\nAT\r\r\nOK\r\n"},
      {{"ATE1\r"}, "ATE1\r\r\nOK\r\n"},
      {{"ATE2\r"}, "ATE2\r\r\nERROR\r\n"},
      {{"ATI\r"}, "ATI\r" + info + "\r\nOK\r\n"},
      {{"ATI3\r"}, "ATI3\r\r\nYarnwick node modem 1.0\r\n\r\nOK\r\n"},
      {{"ATI8\r"}, "ATI8\r\r\nERROR\r\n"},
      {{"ATX4&C1S0=0L2M1\r"}, "ATX4&C1S0=0L2M1\r\r\nOK\r\n"},
      {{"AT S7=45 S0=0 L1 V1 X4 &c1 E1 Q0\r"}, "AT S7=45 S0=0 L1 V1 X4 &c1 E1 Q0\r\r\nOK\r\n"},
      {{"ATQ0V1\r"}, "ATQ0V1\r\r\nOK\r\n"},
      {{"ATH\r"}, "ATH\r\r\nOK\r\n"},
      {{"ATH0\r"}, "ATH0\r\r\nOK\r\n"},
      {{"ATA\r"}, "ATA\r\r\nNO CARRIER\r\n"},
      {{"ATO\r"}, "ATO\r\r\nNO CARRIER\r\n"},
      {{"ATfoo\r"}, "ATfoo\r\r\nERROR\r\n"},
      {{"AT+GCI?\r"}, "AT+GCI?\r\r\nERROR\r\n"},
      {{"ATL9\r"}, "ATL9\r\r\nERROR\r\n"},
      {{"AT&Z\r"}, "AT&Z\r\r\nERROR\r\n"},
      {{"hello\r"}, "hello\r"},
      // Backspace rubs out on the screen too; with nothing left it does nothing.
      {{"ATX\bI\r"}, "ATX\b \bI\r" + info + "\r\nOK\r\n"},
      {{"AT\b\b\bAT\x7f\r"}, "AT\b \b\b \bAT\b \b\r"},  // "A" alone is no command
      {{"ATI\r", "A/"}, "ATI\r" + info + "\r\nOK\r\nA/" + info + "\r\nOK\r\n"},
      {{"\xC1\xD4\r"}, "AT\r\r\nOK\r\n"},  // bytes from the line are taken as seven bits
      {{"AT", "\n", "\r"}, "AT\r\r\nOK\r\n"},
      // Numbers (V0): the code and a CR; information text ends in CR LF.
      {{"ATV0\r"}, "ATV0\r0\r"},
      {{"ATV0\r", "ATI\r"}, "ATV0\r0\rATI\rYarnwick node modem\r\n0\r"},
      {{"ATV0\r", "ATfoo\r"}, "ATV0\r0\rATfoo\r4\r"},
      {{"ATV0\r", "ATD\r"}, "ATV0\r0\rATD\r10\r" + std::string(kGreetingAndPrompt)},
      {{"ATV0\r", "ATDTW1\r"}, "ATV0\r0\rATDTW1\r6\r"},
      // Quiet (Q1): no result at all, from the Q1 on; information still shows.
      {{"ATQ1\r", "AT\r", "ATI\r"}, "ATQ1\rAT\rATI\r" + info},
      {{"ATE0Q1\r", "ATfoo\r", "ATQ0\r"}, "ATE0Q1\r\r\nOK\r\n"},  // the OK of Q0
      // S-registers.
      {{"ATS0?\r"}, "ATS0?\r\r\n000\r\n\r\nOK\r\n"},
      {{"ATS7=45S7?S2?\r"}, "ATS7=45S7?S2?\r\r\n045\r\n\r\n043\r\n\r\nOK\r\n"},
      {{"ATS12=20\r", "ATS12?\r"}, "ATS12=20\r\r\nOK\r\nATS12?\r\r\n020\r\n\r\nOK\r\n"},
      {{"ATS7=256\r"}, "ATS7=256\r\r\nERROR\r\n"},
      {{"ATS99?\r"}, "ATS99?\r\r\nERROR\r\n"},
      {{"ATS7=45\r", "ATZ\r", "ATS7?\r"},
       "ATS7=45\r\r\nOK\r\nATZ\r\r\nOK\r\nATS7?\r\r\n050\r\n\r\nOK\r\n"},
      {{"ATV0\r", "AT&F\r"}, "ATV0\r0\rAT&F\r\r\nOK\r\n"},
      {{"AT&V\r"},
       "AT&V\r\r\nACTIVE PROFILE:\r\nE1 Q0 V1 X4\r\n"
       "S00:000 S01:000 S02:043 S03:013 S04:010 S05:008 S06:002 S07:050\r\n"
       "S08:002 S09:006 S10:014 S11:095 S12:050\r\n\r\nOK\r\n"},
      // Dialling.
      {{"ATDP5551234\r"}, "ATDP5551234\r" + connect},
      {{"ATD\r"}, "ATD\r" + connect},
      {{"ATDT5551234;\r"}, "ATDT5551234;\r\r\nOK\r\n"},
      {{"ATDTW5551234\r"}, "ATDTW5551234\r\r\nNO DIALTONE\r\n"},
      {{"ATX3DTW1\r"}, "ATX3DTW1\r\r\nNO CARRIER\r\n"},
      {{"ATX0D\r"}, "ATX0D\r\r\nCONNECT\r\n" + std::string(kGreetingAndPrompt)},
  };
  for (const Case& c : cases) {
    // A new call for each row, because E0, V0, Q1 and the registers would otherwise carry over
    // into the next one.
    ScriptedCall call;
    for (const std::string& bytes : c.typed) call.type(bytes);
    EXPECT_EQ(call.heard(), c.heard) << "typed: " << ::testing::PrintToString(c.typed);
  }
}

TEST(ModemCommands, BusyInWordsAndNumbers) {
  struct Case {
    std::string typed;
    std::string heard;
  };
  // The commands in front of the D already apply to the result of the dial: V0 turns BUSY into 7,
  // X1 reports it as NO CARRIER and Q1 drops it.
  const std::vector<Case> cases{
      {"ATDT1\r", "ATDT1\r\r\nBUSY\r\n"},
      {"ATV0DT1\r", "ATV0DT1\r7\r"},
      {"ATX1DT1\r", "ATX1DT1\r\r\nNO CARRIER\r\n"},
      {"ATQ1DT1\r", "ATQ1DT1\r"},
  };
  for (const Case& c : cases) {
    NodeSettings settings;
    settings.modem.busyNextCall = true;
    ScriptedCall call(settings);
    call.type(c.typed);
    EXPECT_EQ(call.heard(), c.heard) << c.typed;
  }
}

TEST(ModemCommands, TheEscapeTakesItsCharacterFromS2AndItsGuardTimeFromS12) {
  ScriptedCall call(withIrcHost());
  // S12=10 makes the guard time 200 ms, so the waits of 300 ms are long enough, while 100 ms is
  // not and 100 plus 150 is.
  call.type("ATS2=35S12=10D\r");  // '#', a fifth of a second
  call.heard();
  call.type("telnetirc 6667\r");
  call.hostAnswers();
  call.heard();
  call.wait(300);
  call.type("+++");
  call.wait(300);
  EXPECT_EQ(call.core().modemState(), Modem::State::Online) << "'+' is text now";
  // Ends the line "+++", so the escape below starts with no text waiting, and its silence is
  // counted from this CR.
  call.type("\r");
  call.wait(300);
  call.type("###");
  call.wait(100);
  EXPECT_EQ(call.heard(), "+++\r\n") << "still inside the guard time";
  call.wait(150);
  EXPECT_EQ(call.heard(), "\r\nOK\r\n");
  // Escaped differs from Command: the host connection is still there, and ATO could take it up
  // again.
  EXPECT_EQ(call.core().modemState(), Modem::State::Escaped);
}

TEST(TerminalRelay, LinesAreCutAtEitherLineEndEchoedAndSentWithCrLf) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  // CR LF must count as one line end, or an empty line would follow. The two spaces before it
  // belong to the message and are kept.
  call.type("privmsg bob hi there  \r\n");  // the /msg line carries CR and LF
  EXPECT_EQ(call.heard(), "privmsg bob hi there  \r\n");
  EXPECT_EQ(call.hostGot(), "PRIVMSG bob :hi there  \r\n");
  call.type("privmsg #pc hel");
  // The echo waits for the whole line, so traffic from the server cannot land in the middle of
  // what is being typed.
  EXPECT_EQ(call.heard(), "");
  call.type("lo world\r\r");
  EXPECT_EQ(call.heard(), "privmsg #pc hello world\r\n");
  EXPECT_EQ(call.hostGot(), "PRIVMSG #pc :hello world\r\n");
  call.type("JOIN #pc\rPART #pc\n");
  EXPECT_EQ(call.hostGot(), "JOIN #pc\r\nPART #pc\r\n");
}

TEST(TerminalRelay, TheTailOfAnOverlongLineNeverBecomesALineOfItsOwn) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  // The text alone passes the limit by 100 bytes, so " QUIT" lies in the part that is dropped.
  // Dropping has to go on up to the CR; stopping earlier would send the tail as a command.
  const std::string text(TerminalServer::kLineLimit + 100, 'x');
  call.type("privmsg #pc " + text + " QUIT\rnick joe\r");
  const std::string sent = call.hostGot();
  // The part kept goes out in messages of its own; the tail goes nowhere.
  EXPECT_EQ(sent.find("QUIT"), std::string::npos);
  // The last message ends in CR LF at size - 2. Searching back from size - 3 skips that one and
  // finds the line end before "nick joe".
  const std::size_t last = sent.rfind("\r\n", sent.size() - 3);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(sent.substr(last), "\r\nnick joe\r\n");
  std::size_t at = 0;
  // Walks from message to message: each must start with the 13 bytes "PRIVMSG #pc :", and the + 2
  // steps over its CR LF. The walk stops once it has passed the line end found above.
  while (at < last) {
    EXPECT_EQ(sent.compare(at, 13, "PRIVMSG #pc :"), 0) << sent.substr(at, 40);
    at = sent.find("\r\n", at) + 2;
  }
}

TEST(TerminalRelay, ALineCutAtTheLimitIsFollowedByANoticeToTheCaller) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  std::string names;
  while (names.size() < TerminalServer::kLineLimit + 2000)
    names += "nick" + std::to_string(names.size()) + " ";
  // The server's line may come in pieces; the notice follows its kept part.
  const std::string line = ":srv NOTICE joe :" + names + "\r\n";
  // The first 5000 bytes are below the limit of 8192, so the cut falls in the second piece: the
  // length has to be counted across pieces.
  call.hostSends(line.substr(0, 5000));
  call.hostSends(line.substr(5000) + ":srv NOTICE joe :after\r\n");
  const std::string heard = call.heard();
  const std::string cut =
      "\r\n*** The line above was longer than 8192 bytes: its end was cut off\r\n";
  const std::size_t notice = heard.find(cut);
  ASSERT_NE(notice, std::string::npos) << heard.substr(heard.size() - 200);
  EXPECT_EQ(heard.substr(notice + cut.size()), ":srv NOTICE joe :after\r\n")
      << "the next line is whole, and one notice is all";

  call.type("privmsg #pc " + names + "\r");
  EXPECT_TRUE(call.heard().ends_with(
      "\r\n*** Your line was longer than 8192 bytes: its end was cut off\r\n"));
  // A short line after a cut one gets no notice, so the mark for the cut does not outlive its
  // line.
  call.type("privmsg #pc short\r");
  EXPECT_EQ(call.heard(), "privmsg #pc short\r\n");
}

TEST(TerminalRelay, ServerLinesArriveWholeThoughSentInPieces) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  call.hostSends(":bob!b@h PRIV");
  EXPECT_EQ(call.heard(), "");
  call.hostSends("MSG #pc :caf\xC3\xA9 \xE2\x82\xAC\r\n:bob!b@h PART #pc :\n");
  // The é becomes the single byte 82 hex of the PC character set, and the euro sign, which that
  // set lacks, is spelled out. A lone LF ends a line too, and the empty last parameter of PART is
  // dropped.
  EXPECT_EQ(call.heard(), ":bob PRIVMSG #pc :caf\x82 EUR\r\n:bob PART #pc\r\n");
}

TEST(TerminalRelay, ASevenBitLineGetsPlainAscii) {
  ScriptedCall call(withIrcHost(), 2400, LineCharset::Ascii);
  call.connectToHost();
  call.hostSends(":bob!b@h PRIVMSG #pc :gr\xC3\xBC\xC3\x9F dich, \xE2\x80\x9Cjoe\xE2\x80\x9D\r\n");
  // Letters are replaced by their nearest plain spelling, which may be longer: ü becomes "u", ß
  // becomes "ss", and the curved quotes become straight ones.
  EXPECT_EQ(call.heard(), ":bob PRIVMSG #pc :gruss dich, \"joe\"\r\n");
}

TEST(TerminalRelay, TheNodeAnswersEveryPingAtOnceAndDropsTheCallersPong) {
  ScriptedCall call(withIrcHost());
  call.connectToHost();
  // A token before registration, as servers that test it send one.
  call.hostSends("PING :1894749989\r\n");
  // The token goes back exactly as it came. The caller still sees the PING, so its own PONG must
  // be dropped or the server would get two.
  EXPECT_EQ(call.hostGot(), "PONG :1894749989\r\n");
  EXPECT_EQ(call.heard(), "PING :1894749989\r\n");
  call.type("PONG irc\r");
  EXPECT_EQ(call.heard(), "PONG irc\r\n") << "the echo only";
  EXPECT_EQ(call.hostGot(), "");

  call.hostSends(":irc.test 001 joe :Welcome\r\n:irc.test PING :irc.test\r\n");
  EXPECT_EQ(call.hostGot(), "PONG :irc.test\r\n");
  EXPECT_EQ(call.core().nextDeadline(), std::nullopt) << "nothing is left owed";
  // Ten minutes of silence bring nothing more, so the early answers did not leave a second PONG
  // behind.
  call.wait(600000);
  EXPECT_EQ(call.hostGot(), "");
}

TEST(TerminalRelay, RawModePassesBytesUnchangedAndStillEchoes) {
  NodeSettings settings = withIrcHost();
  settings.terminal.raw = true;
  ScriptedCall call(settings);
  call.connectToHost();
  call.type("privmsg #pc hi there\r");
  EXPECT_EQ(call.heard(), "privmsg #pc hi there\r\n");
  // Raw mode sends the CR alone, without the LF that is added otherwise, and leaves the verb in
  // lower case.
  EXPECT_EQ(call.hostGot(), "privmsg #pc hi there\r");
  call.hostSends(":bob!~b@h JOIN :#pc\r\nPING :x\r\n");
  EXPECT_EQ(call.heard(), ":bob!~b@h JOIN :#pc\r\nPING :x\r\n");
  call.wait(60000);
  // In raw mode the node does not answer the PING itself, not even after a minute; that is left to
  // the caller.
  EXPECT_EQ(call.hostGot(), "");
}

}  // namespace
}  // namespace yarnwick::node
