// The node on a pty between a caller speaking exactly the client's early
// dialect and real IRC servers on 127.0.0.1, with a second, modern client
// on the same channel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>

#include "background_node.h"
#include "irc_server_process.h"
#include "line_io.h"
#include "node/program/embedded_node.h"
#include "node/program/node_options.h"
#include "node/program/node_service.h"
#include "pty_node.h"

namespace yarnwick::node {
namespace {

using testing::IrcServerProcess;
using testing::openLine;
using testing::PtyNode;
using testing::Receiver;
using testing::ServerKind;
using testing::writeAll;

// Each test starts a real IRC server, puts a node in front of it and plays two users: joe, who
// types through the node, and bob, who connects to the server directly. What one sends is checked
// in what the other receives, so the node's translation is seen from both sides. The helpers build
// on each other: dial and register first, then join #pc, then bring in bob. Receivers drop the
// lines they skip, so expectations must follow the order of arrival, and each helper reads up to a
// known last line to leave a clear start for the next step.
const std::string kServer = IrcServerProcess::kName;

// Searching backwards from position 0 can match at the start alone, so this is a prefix test that
// doesn't scan the line.
bool startsWith(const std::string& line, const std::string& lead) {
  return line.rfind(lead, 0) == 0;
}

class IrcServersThroughTheNode : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    // A skip leaves SetUp at once and the test body doesn't run, but TearDown still does. It
    // therefore has to cope with members that were never set.
    if (!testing::serverInstalled(GetParam())) GTEST_SKIP() << "server not installed";
    server_ = std::make_unique<IrcServerProcess>(GetParam(), serverSettings());
    ASSERT_TRUE(server_->running()) << server_->log();
    node_ = std::make_unique<PtyNode>(server_->port());
    line_ = openLine(node_->link());
    heard_ = std::make_unique<Receiver>(line_);
  }
  void TearDown() override {
    // A Receiver doesn't close its descriptor, so the fixture does. Both stay -1 until opened,
    // which covers a skipped test and one without bob.
    if (bob_ >= 0) close(bob_);
    if (line_ >= 0) close(line_);
    node_.reset();
    server_.reset();
  }

  // The long nickname limit keeps names such as quitter0 whole. The operator login is the one bob
  // gives in the kill test, which therefore needs this fixture and not the derived one.
  virtual yarnwick::testing::ServerSettings serverSettings() const {
    return {.nickLength = 30, .operatorLogin = "boss:secret"};
  }

  // Nothing is appended here: tests write the caller's line end themselves, usually a bare CR.
  // bobSays() adds CR LF.
  void say(const std::string& bytes) { writeAll(line_, bytes); }
  Receiver& heard() { return *heard_; }
  Receiver& bobHeard() { return *bobHeard_; }
  void bobSays(const std::string& line) { writeAll(bob_, line + "\r\n"); }

  // The client's dialogue of a session that goes straight through.
  void dialAndRegister() {
    say("ATDT5551234\r");
    // until() hands over all that came before the prompt, so the modem's answer can be checked in
    // the same text.
    const std::string modem = heard().until("Which Host? ");
    EXPECT_NE(modem.find("CONNECT 19200\r"), std::string::npos) << modem;
    // Five empty requests at the host prompt must not end the call; the check for "cleared" below
    // would show it.
    say("\r\r\r\r\r");
    say("telnetirc 6667\r");
    const std::string host = heard().until("connect");
    EXPECT_EQ(host.find("cleared"), std::string::npos) << host;
    say("user joe 1 1 Joe Smith\r");
    say("nick joe\r");
    // The caller hears its own typing echoed. The echoes are awaited in the order typed, because
    // waiting for the nick line first would throw the user line away.
    heard().line("user joe 1 1 Joe Smith");
    heard().line("nick joe");
    heard().lineWhere([](const std::string& l) { return startsWith(l, "NOTICE * :*** Welcome"); },
                      "welcoming joe");
    // A server without a MOTD says that the MOTD File is missing instead of ending one, so either
    // text will do.
    heard().lineWhere(
        [](const std::string& l) {
          return l.find("End of") != std::string::npos || l.find("MOTD File") != std::string::npos;
        },
        "ending the MOTD");
  }

  // A modern client: registers the way today's clients do.
  void bobConnects(const std::string& nick = "bob") {
    bob_ = testing::connectLoopback(server_->port());
    ASSERT_GE(bob_, 0);
    bobHeard_ = std::make_unique<Receiver>(bob_);
    bobSays("NICK " + nick);
    bobSays("USER bob 0 * :Bob Jones");
    // Some servers register only a client that answers their first PING.
    const std::string first = bobHeard().lineWhere(
        [](const std::string& l) {
          return startsWith(l, "PING ") || l.find(" 001 ") != std::string::npos;
        },
        "with a PING or the welcome");
    if (startsWith(first, "PING ")) bobSays("PONG " + first.substr(5));
    awaitMotdEnd(bobHeard());
  }

  static void awaitMotdEnd(Receiver& r) {
    r.lineWhere(
        [](const std::string& l) {
          // Today's replies for bob; the notices the node makes of them for the caller.
          return l.find(" 376 ") != std::string::npos || l.find(" 422 ") != std::string::npos ||
                 startsWith(l, "NOTICE * :*** End of") || startsWith(l, "NOTICE * :*** MOTD File");
        },
        "ending the MOTD");
  }

  // Reading to the 366 takes the name list out of the way, so a later wait for names can't be met
  // by this one.
  void joinPc() {
    say("JOIN #pc\r");
    heard().line(":joe JOIN #pc");
    heard().lineWhere(
        [](const std::string& l) { return startsWith(l, ":" + kServer + " 366 joe #pc :"); },
        "ending the names");
  }

  // Joe must be in #pc already, or he would not hear bob join. Waiting on both sides means that
  // neither receiver has this join still ahead of it when the test goes on.
  void bobJoinsPc() {
    bobSays("JOIN #pc");
    bobHeard().lineWhere(
        [](const std::string& l) { return l.find(" 366 bob #pc ") != std::string::npos; },
        "ending bob's names");
    heard().line(":bob JOIN #pc");
  }

  // The caller makes bob, under the nick he has now, an operator of #pc.
  void giveOp(const std::string& nick) {
    say("mode #pc +o " + nick + "\r");
    heard().line(":joe MODE #pc +o " + nick);
    // Bob's commands travel on another connection than joe's, so he waits to hear of his new
    // status before a test lets him use it.
    bobHeard().lineWhere(
        [&](const std::string& l) {
          return l.find("MODE #pc +o") != std::string::npos && l.ends_with(nick);
        },
        "with " + nick + "'s operator status");
  }

  // Every line up to and with the first one matching the pattern.
  std::vector<std::string> linesThrough(const std::string& pattern) {
    std::vector<std::string> lines;
    heard().lineWhere(
        [&](const std::string& l) {
          lines.push_back(l);
          return testing::globMatch(pattern, l);
        },
        "matching " + pattern);
    return lines;
  }

  // Unlike the other waits this one skips nothing. Comparing its result shows that no other line
  // came in between.
  std::string nextLine() {
    return heard().lineWhere([](const std::string&) { return true; }, "at all");
  }
  // '*' in the pattern stands for any run of characters.
  std::string lineMatching(const std::string& pattern) {
    return heard().lineWhere([&](const std::string& l) { return testing::globMatch(pattern, l); },
                             "matching " + pattern);
  }

  std::unique_ptr<IrcServerProcess> server_;
  std::unique_ptr<PtyNode> node_;
  int line_ = -1;
  std::unique_ptr<Receiver> heard_;
  int bob_ = -1;
  std::unique_ptr<Receiver> bobHeard_;
};

TEST_P(IrcServersThroughTheNode, MessagesWithBlanksArriveWholeBothWays) {
  dialAndRegister();
  joinPc();
  bobConnects();
  bobJoinsPc();

  say("privmsg #pc hello there world\r");
  heard().line("privmsg #pc hello there world");  // the echo the client shows as its own
  // Joe typed no colon, yet bob must get all the words as one final parameter. The user and host
  // between "!" and the command differ by server and are left open.
  bobHeard().lineWhere(
      [](const std::string& l) {
        return startsWith(l, ":joe!") && l.ends_with(" PRIVMSG #pc :hello there world");
      },
      "with joe's channel message");

  say("privmsg bob psst,  just   us\r\n");  // the /msg line ends in CR LF
  bobHeard().lineWhere(
      [](const std::string& l) {
        return startsWith(l, ":joe!") && l.ends_with(" PRIVMSG bob :psst,  just   us");
      },
      "with joe's private message");

  bobSays("PRIVMSG #pc :hi joe, how are you?");
  heard().line(":bob PRIVMSG #pc :hi joe, how are you?");
  // The literal is split because A and C are hex digits: written in one piece, the escape \x01
  // would swallow them.
  bobSays(
      "PRIVMSG joe :\x01"
      "ACTION waves\x01");
  heard().line(":bob PRIVMSG joe :* waves");
  bobSays("PRIVMSG joe :\x01VERSION\x01");
  bobSays("NOTICE joe :\x02plain\x02 now");
  // Bob's request and his notice use one connection and keep their order, so a request let through
  // would be the next line here. The notice also shows the \x02 formatting characters removed.
  EXPECT_EQ(nextLine(), ":bob NOTICE joe :plain now") << "the CTCP request must not pass";
}

TEST_P(IrcServersThroughTheNode, ChannelEventsReachTheCallerInTheirEarlyForms) {
  dialAndRegister();
  joinPc();
  bobConnects();
  bobJoinsPc();

  // Bob needs operator status for the voice and the kick that follow. Leaving the channel loses
  // it, which is why robert is given it again after rejoining.
  giveOp("bob");
  bobSays("TOPIC #pc :a new topic");
  heard().line(":bob TOPIC #pc :a new topic");
  bobSays("NICK robert");
  heard().line(":bob NICK robert");
  // Bob has to be on #other himself to invite someone there. Joe isn't on it and hears nothing of
  // this join.
  bobSays("JOIN #other");
  bobSays("INVITE joe #other");
  heard().line(":robert INVITE joe #other");
  bobSays("PART #pc :see you");
  heard().line(":robert PART #pc");
  bobSays("JOIN #pc");
  heard().line(":robert JOIN #pc");
  giveOp("robert");
  bobSays("MODE #pc +v joe");
  heard().line(":robert MODE #pc +v joe");
  bobSays("KICK #pc joe :out you go");
  heard().line(":robert KICK #pc joe :out you go");
  // The server sends a KICK and no PART, so this line comes from the node. nextLine() requires it
  // directly after the kick.
  EXPECT_EQ(nextLine(), ":joe PART #pc") << "the kick must free the caller's channel";

  // Joe is now outside #pc on the server too, so his topic must be answered with a refusal and not
  // with a change.
  say("topic #pc still here\r");
  lineMatching(":" + kServer + " 441 joe #pc :*");
}

TEST_P(IrcServersThroughTheNode, QueriesComeBackInTheirEarlyForms) {
  dialAndRegister();
  joinPc();
  // The topic set here is what the list and topic queries further down expect to read back.
  say("topic #pc chat here today\r");
  heard().line(":joe TOPIC #pc :chat here today");
  bobConnects();
  bobJoinsPc();

  say("names #pc\r");
  const std::string names = heard().lineWhere(
      [](const std::string& l) { return startsWith(l, "NAMREPLY = #pc :"); }, "with the names");
  // Joe opened the channel and so carries the operator mark. Servers may order the names
  // differently, so each is looked for separately.
  EXPECT_NE(names.find("@joe"), std::string::npos) << names;
  EXPECT_NE(names.find("bob"), std::string::npos) << names;

  say("who #pc\r");
  // The star before bob leaves room for a mark such as "~", which servers put before a user name
  // they could not verify.
  lineMatching("WHOREPLY #pc *bob 127.0.0.1 " + kServer + " bob H :Bob Jones");

  say("whois bob\r");
  lineMatching(":" + kServer + " 311 joe bob *bob 127.0.0.1 * :Bob Jones");
  heard().line(":" + kServer + " 312 joe " + kServer + " :" + IrcServerProcess::kDescription);
  const std::string idle = lineMatching(":" + kServer + " 317 joe bob * :*");
  // The first " :" starts the closing text, as the colon opening the line has no blank before it.
  // What is left, like ":server 317 joe bob 12", has four blanks; a sign-on time after the idle
  // seconds would make five.
  const std::string idleWords = idle.substr(0, idle.find(" :"));
  EXPECT_EQ(std::count(idleWords.begin(), idleWords.end(), ' '), 4) << "no sign-on time: " << idle;

  say("list\r");
  heard().line(":" + kServer + " 322 joe #pc 2 :chat here today");
  say("topic #pc\r");
  heard().line(":" + kServer + " 332 joe #pc :chat here today");
  say("mode #pc\r");
  // Default channel modes differ between servers, so just the shape is checked: a plus sign and no
  // colon before the modes.
  const std::string modes = lineMatching(":" + kServer + " 324 joe #pc +*");
  EXPECT_EQ(modes.find(" :"), std::string::npos) << "the modes as a word: " << modes;
  say("time \r");
  lineMatching(":" + kServer + " 391 joe " + kServer + " :*");

  say("JOIN #side\r");
  heard().line(":joe JOIN #side");
  say("invite bob #side\r");
  heard().line(":" + kServer + " 341 joe bob #side");
  bobHeard().lineWhere(
      [](const std::string& l) {
        // Servers write the channel with or without a colon before it; testing the two ends of the
        // line accepts both.
        return startsWith(l, ":joe!") && l.find(" INVITE bob ") != std::string::npos &&
               l.ends_with("#side");
      },
      "with the invitation");

  say("away gone to lunch\r");
  lineMatching("NOTICE * :*** You * away*");
  // Bob's WHOIS makes the server repeat the away text it stored, which shows that all three words
  // reached it and not just "gone".
  bobSays("WHOIS joe");
  bobHeard().lineWhere(
      [](const std::string& l) { return l.ends_with(" 301 bob joe :gone to lunch"); },
      "with joe's whole away text");

  say("kick #pc bob reason words here\r");
  heard().line(":joe KICK #pc bob :reason words here");
  bobHeard().lineWhere(
      [](const std::string& l) { return l.ends_with("KICK #pc bob :reason words here"); },
      "with the whole kick reason");
}

TEST_P(IrcServersThroughTheNode, QuittingClearsTheCall) {
  dialAndRegister();
  say("quit\r");
  // These four waits also fix the order: echo, error, cleared call, lost carrier. One arriving too
  // early would be skipped and then missed.
  heard().line("quit");
  heard().lineWhere([](const std::string& l) { return startsWith(l, "ERROR :"); },
                    "with the error");
  heard().lineWhere([](const std::string& l) { return startsWith(l, "%Call cleared"); },
                    "clearing the call");
  heard().line("NO CARRIER");
}

// The node and a caller that, like the client, registers and then reads
// whatever arrives only when the user lets it.
class ShortLimitsThroughTheNode : public IrcServersThroughTheNode {
 protected:
  // Pings soon and gives up soon; nicknames of nine characters at most.
  yarnwick::testing::ServerSettings serverSettings() const override {
    // An idle client is pinged after 4 seconds and dropped 3 seconds later. The limit of nine
    // makes a nickname of ten characters one too long.
    return {.pingSeconds = 4, .pongSeconds = 3, .nickLength = 9};
  }

  // Registers as the client does, answering every PING with its
  // configured host, until the server welcomes it. The MOTD follows.
  void registerAs(const std::string& nick) {
    say("ATDT5551234\r");
    heard().until("Which Host? ");
    say("telnetirc 6667\r");
    heard().until("connect");
    say("user joe 1 1 Joe Smith\r");
    say("nick " + nick + "\r");
    heard().lineWhere(
        [&](const std::string& l) {
          // The test for the wanted line also sends the answer, since lineWhere() calls it once
          // for each line it takes. The caller replies with a fixed word and not with the server's
          // token, so a PING during registration also tries the node's handling of that.
          if (startsWith(l, "PING ")) say("PONG irc\r");
          return startsWith(l, "NOTICE * :*** Welcome");
        },
        "welcoming the caller");
  }
};

TEST_P(ShortLimitsThroughTheNode, ATenCharacterNicknameIsTheCallersWhileOthersSeeTheServers) {
  registerAs("marmaladex");
  awaitMotdEnd(heard());
  heard().line(":" + kServer + " NOTICE marmaladex :Others see you as marmalade");
  say("JOIN #pc\r");
  heard().line(":marmaladex JOIN #pc");
  heard().line("NAMREPLY = #pc :@marmaladex");
  lineMatching(":" + kServer + " 366 marmaladex #pc :*");

  bobConnects();
  bobSays("JOIN #pc");
  const std::string names = bobHeard().lineWhere(
      [](const std::string& l) { return l.find(" 353 bob ") != std::string::npos; }, "names");
  // Appended: GCC 12 takes a literal + a temporary string for an overlapping
  // copy once optimised (a false -Wrestrict).
  const std::string members =
      std::string(" ").append(names.substr(names.find(" :") + 2)).append(" ");
  EXPECT_NE(members.find(" @marmalade "), std::string::npos) << names;
  heard().line(":bob JOIN #pc");

  say("privmsg #pc hello there\r");
  bobHeard().lineWhere(
      [](const std::string& l) {
        return startsWith(l, ":marmalade!") && l.ends_with(" PRIVMSG #pc :hello there");
      },
      "with the caller's message under the server's name");
  bobSays("PRIVMSG marmalade :psst");
  heard().line(":bob PRIVMSG marmaladex :psst");
  say("mode marmaladex\r");
  lineMatching("NOTICE * :*** Your user mode is *");
  say("PART #pc\r");
  heard().line(":marmaladex PART #pc");
}

TEST_P(ShortLimitsThroughTheNode, TheSessionOutlivesACallerThatReadsNothing) {
  registerAs("joe");
  awaitMotdEnd(heard());
  say("JOIN #pc\r");
  heard().line(":joe JOIN #pc");
  // Three times as long as the server waits for an answer to its PING;
  // the caller neither reads nor answers.
  std::this_thread::sleep_for(std::chrono::seconds(15));
  // Ping and patience together take 7 seconds, so the 15 seconds of silence cover two full rounds.
  // The PING should be lying there unread by now, hence the short wait of one second.
  heard().lineWhere([](const std::string& l) { return startsWith(l, "PING :"); },
                    "with the server's PING, never answered by the caller", 1000);
  // A message that still reaches bob shows that the server kept the session, not just that the
  // caller's line stayed open.
  bobConnects();
  bobJoinsPc();
  say("privmsg #pc still here\r");
  bobHeard().lineWhere(
      [](const std::string& l) {
        return startsWith(l, ":joe!") && l.ends_with(" PRIVMSG #pc :still here");
      },
      "with the message typed after the wait");
}

TEST_P(ShortLimitsThroughTheNode, ARefusedNickChangeGivesTheCallerItsNameBack) {
  registerAs("joe");
  awaitMotdEnd(heard());
  bobConnects();
  for (const std::string wanted : {"bob", "9lives"}) {
    say("nick " + wanted + "\r");
    const std::vector<std::string> answer =
        linesThrough(":" + kServer + " 433 joe " + wanted + " :*");
    // Only a name in use reads "in use"; another refusal shows the
    // server's reason first, and its 433 has no text.
    if (wanted == "bob") {
      EXPECT_TRUE(testing::globMatch("*in use*", answer.back())) << answer.back();
    } else {
      EXPECT_EQ(answer.back(), ":" + kServer + " 433 joe 9lives :");
      ASSERT_GE(answer.size(), 2U);
      EXPECT_TRUE(testing::globMatch(":" + kServer + " NOTICE joe :Nickname 9lives refused: *",
                                     answer[answer.size() - 2]))
          << answer[answer.size() - 2];
    }
    say("JOIN #pc\r");
    heard().line(":joe JOIN #pc");
    say("PART #pc\r");
    heard().line(":joe PART #pc");
  }
}

TEST_P(ShortLimitsThroughTheNode, ATenCharacterNickChangeIsRefusedOrTakenUnderTheCallersName) {
  registerAs("joe");
  awaitMotdEnd(heard());
  say("nick abcdefghij\r");
  // Servers may cut the long name or refuse it, and both outcomes are accepted. What counts is
  // that the JOIN afterwards bears the name the answer left the caller with.
  const std::string answer = heard().lineWhere(
      [](const std::string& l) {
        return l == ":joe NICK abcdefghij" || l.find(" 433 joe abcdefghij :") != std::string::npos;
      },
      "with the change or its refusal");
  const std::string now = startsWith(answer, ":joe NICK") ? "abcdefghij" : "joe";
  say("JOIN #pc\r");
  heard().line(":" + now + " JOIN #pc");
}

TEST_P(IrcServersThroughTheNode, AKillOfTheCallerIsReadWithItsReasonBeforeTheCallClears) {
  dialAndRegister();
  bobConnects();
  bobSays("OPER boss secret");
  bobHeard().lineWhere(
      [](const std::string& l) { return l.find(" 381 bob ") != std::string::npos; },
      "making bob an operator");
  bobSays("KILL joe :too much noise");
  // As a KILL line of its own, or (ngircd) only in the ERROR that follows.
  const std::string reason = lineMatching("*too much noise*");
  EXPECT_TRUE(startsWith(reason, "*** Killed by bob: ") || startsWith(reason, "ERROR :")) << reason;
  heard().lineWhere([](const std::string& l) { return startsWith(l, "%Call cleared"); },
                    "clearing the call");
}

// The client's /quit right after lines typed ahead, through the node in the
// client: the quit and the end of the call arrive together.
TEST_P(IrcServersThroughTheNode, AQuitRightAfterABurstOfLinesAlwaysReachesTheServer) {
  bobConnects();
  bobSays("JOIN #pc");
  for (int round = 0; round < 5; ++round) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    auto node = std::make_unique<testing::BackgroundNode>(
        pair[1], 2400, "--host irc=127.0.0.1:" + std::to_string(server_->port()));
    Receiver callerHeard(pair[0]);
    const std::string nick = "quitter" + std::to_string(round);
    writeAll(pair[0], "ATDT5551234\r");
    callerHeard.until("Which Host? ");
    writeAll(pair[0], "telnetirc 6667\r");
    callerHeard.until("connect");
    writeAll(pair[0], "user joe 1 1 Joe\rnick " + nick + "\r");
    callerHeard.lineWhere(
        [&](const std::string& l) {
          if (startsWith(l, "PING ")) writeAll(pair[0], "PONG irc\r");
          return startsWith(l, "NOTICE * :*** Welcome");
        },
        "welcoming " + nick);
    writeAll(pair[0], "JOIN #pc\r");
    callerHeard.lineWhere([](const std::string& l) { return l.find(" 366 ") != std::string::npos; },
                          "ending the names");
    // ircd-hybrid passes on the reason of a user connected for a second
    // or more.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::string burst;
    for (int n = 0; n < 10; ++n) burst += "privmsg #pc line " + std::to_string(n) + "\r";
    writeAll(pair[0], burst + "quit gone for good\r");
    node.reset();
    close(pair[0]);
    bobHeard().lineWhere(
        [&](const std::string& l) {
          return startsWith(l, ":" + nick + "!") && l.find(" QUIT :") != std::string::npos &&
                 l.find("gone for good") != std::string::npos;
        },
        "with " + nick + "'s quit message");
  }
}

// Another user holds the name the caller asks for: the caller hears the
// server's refusal, chooses again, and from then on that user's lines,
// kicks and parts and its quit are never taken for the caller's own, and
// what the caller writes to that user reaches that user.
TEST_P(IrcServersThroughTheNode, AnotherHolderOfTheCallersNameStaysAnotherUser) {
  bobConnects("alice");
  bobSays("JOIN #pc");
  say("ATDT5551234\r");
  heard().until("Which Host? ");
  say("telnetirc 6667\r");
  heard().until("connect");
  say("user joe 1 1 Joe Smith\r");
  say("nick alice\r");
  lineMatching(":" + kServer + " 433 * alice :*in use*");
  say("nick joe\r");
  heard().lineWhere([](const std::string& l) { return startsWith(l, "NOTICE * :*** Welcome"); },
                    "welcoming joe");
  awaitMotdEnd(heard());
  say("JOIN #pc\r");
  heard().line(":joe JOIN #pc");
  // ircd-hybrid passes on the reason of a user connected for a second or more.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));

  bobSays("PRIVMSG #pc :hello from the real alice");
  heard().line(":alice PRIVMSG #pc :hello from the real alice");
  bobSays("PRIVMSG joe :psst, private");
  heard().line(":alice PRIVMSG joe :psst, private");
  say("privmsg alice caller writes to alice\r");
  bobHeard().lineWhere(
      [](const std::string& l) {
        return startsWith(l, ":joe!") && l.ends_with(" PRIVMSG alice :caller writes to alice");
      },
      "with the caller's message");
  say("whois alice\r");
  lineMatching(":" + kServer + " 311 joe alice *bob 127.0.0.1 * :Bob Jones");
  bobSays("MODE #pc +o joe");
  heard().line(":alice MODE #pc +o joe");
  bobSays("PART #pc :off");
  heard().line(":alice PART #pc");
  bobSays("JOIN #pc");
  heard().line(":alice JOIN #pc");
  say("kick #pc alice out you go\r");
  heard().line(":joe KICK #pc alice :out you go");
  say("names #pc\r");
  EXPECT_EQ(nextLine(), "names #pc") << "a kick of alice leaves the caller's channel alone";
  bobSays("JOIN #pc");
  heard().line(":alice JOIN #pc");
  bobSays("QUIT :real alice leaves");
  for (const std::string& line : linesThrough(":alice QUIT :*real alice leaves*")) {
    EXPECT_FALSE(startsWith(line, "*** Signed off")) << line;
  }
  say("privmsg #pc still here\r");
  heard().line("privmsg #pc still here");
}

const auto kEveryServer =
    ::testing::Values(ServerKind::Ngircd, ServerKind::Inspircd, ServerKind::Hybrid);
std::string serverName(const ::testing::TestParamInfo<ServerKind>& param) {
  return yarnwick::testing::serverKindName(param.param);
}
TEST_P(IrcServersThroughTheNode, TypedLinesReachTheServerAsMeant) {
  dialAndRegister();
  joinPc();
  bobConnects();
  bobJoinsPc();
  // ircd-hybrid passes on the part reason of a user connected for a second
  // or more.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // In the lower-case form the text starts right after the target, so ":) smile" gains a marker
  // colon and arrives as "::) smile". In the upper-case form a typed colon is already the marker
  // and isn't doubled. The PART must stay last, since the rows before it need joe in the channel.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"privmsg #pc :) smile", " PRIVMSG #pc ::) smile"},  // the early form keeps its text whole
      {"PRIVMSG #pc :quoted as typed", " PRIVMSG #pc :quoted as typed"},
      {"TOPIC #pc :new topic", " TOPIC #pc :new topic"},
      {"PART #pc see you all later", " PART #pc :see you all later"},
  };
  for (const auto& [typed, heardByBob] : cases) {
    say(typed + "\r");
    const std::string& expected = heardByBob;
    bobHeard().lineWhere([&](const std::string& l) { return l.ends_with(expected); },
                         "ending with" + expected);
  }
  heard().line(":joe PART #pc");
}

INSTANTIATE_TEST_SUITE_P(Servers, IrcServersThroughTheNode, kEveryServer, serverName);
// A derived fixture doesn't inherit the tests of its base, so this runs just those written for the
// short limits, once for each server.
INSTANTIATE_TEST_SUITE_P(Servers, ShortLimitsThroughTheNode, kEveryServer, serverName);

}  // namespace
}  // namespace yarnwick::node
