// The node on a pty between a caller speaking exactly the client's early
// dialect and real IRC servers on 127.0.0.1, with a second, modern client
// on the same channel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <string>
#include <thread>

#include "irc_server_process.h"
#include "line_io.h"
#include "node/node_options.h"
#include "node/node_service.h"
#include "pty_node.h"

namespace yarnwick::node {
namespace {

using testing::IrcServerProcess;
using testing::openLine;
using testing::PtyNode;
using testing::Receiver;
using testing::ServerKind;
using testing::writeAll;

const std::string kServer = IrcServerProcess::kName;

bool startsWith(const std::string& line, const std::string& lead) {
  return line.rfind(lead, 0) == 0;
}

class IrcServersThroughTheNode : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    if (!testing::serverInstalled(GetParam())) GTEST_SKIP() << "server not installed";
    server_ = std::make_unique<IrcServerProcess>(GetParam());
    ASSERT_TRUE(server_->running()) << server_->log();
    node_ = std::make_unique<PtyNode>(server_->port());
    line_ = openLine(node_->link());
    heard_ = std::make_unique<Receiver>(line_);
  }
  void TearDown() override {
    if (bob_ >= 0) close(bob_);
    if (line_ >= 0) close(line_);
    node_.reset();
    server_.reset();
  }

  void say(const std::string& bytes) { writeAll(line_, bytes); }
  Receiver& heard() { return *heard_; }
  Receiver& bobHeard() { return *bobHeard_; }
  void bobSays(const std::string& line) { writeAll(bob_, line + "\r\n"); }

  // The client's dialogue of a session that goes straight through.
  void dialAndRegister() {
    say("ATDT5551234\r");
    const std::string modem = heard().until("Which Host? ");
    EXPECT_NE(modem.find("CONNECT 19200\r"), std::string::npos) << modem;
    say("\r\r\r\r\r");
    say("telnetirc 6667\r");
    const std::string host = heard().until("connect");
    EXPECT_EQ(host.find("cleared"), std::string::npos) << host;
    say("user joe 1 1 Joe Smith\r");
    say("nick joe\r");
    heard().line("user joe 1 1 Joe Smith");
    heard().line("nick joe");
    heard().lineWhere([](const std::string& l) { return startsWith(l, "NOTICE * :*** Welcome"); },
                      "welcoming joe");
    heard().lineWhere(
        [](const std::string& l) {
          return l.find("End of") != std::string::npos || l.find("MOTD File") != std::string::npos;
        },
        "ending the MOTD");
  }

  // A modern client: registers the way today's clients do.
  void bobConnects() {
    bob_ = testing::connectLoopback(server_->port());
    ASSERT_GE(bob_, 0);
    bobHeard_ = std::make_unique<Receiver>(bob_);
    bobSays("NICK bob");
    bobSays("USER bob 0 * :Bob Jones");
    awaitMotdEnd(bobHeard());
  }

  static void awaitMotdEnd(Receiver& r) {
    r.lineWhere(
        [](const std::string& l) {
          return l.find(" 376 ") != std::string::npos || l.find(" 422 ") != std::string::npos;
        },
        "ending the MOTD");
  }

  void joinPc() {
    say("JOIN #pc\r");
    heard().line(":joe JOIN #pc");
    heard().lineWhere(
        [](const std::string& l) { return startsWith(l, ":" + kServer + " 366 joe #pc :"); },
        "ending the names");
  }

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
    bobHeard().lineWhere(
        [&](const std::string& l) {
          return l.find("MODE #pc +o") != std::string::npos && l.ends_with(nick);
        },
        "with " + nick + "'s operator status");
  }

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
  bobSays(
      "PRIVMSG joe :\x01"
      "ACTION waves\x01");
  heard().line(":bob PRIVMSG joe :* waves");
  bobSays("PRIVMSG joe :\x01VERSION\x01");
  bobSays("NOTICE joe :\x02plain\x02 now");
  EXPECT_EQ(nextLine(), ":bob NOTICE joe :plain now") << "the CTCP request must not pass";
}

TEST_P(IrcServersThroughTheNode, ChannelEventsReachTheCallerInTheirEarlyForms) {
  dialAndRegister();
  joinPc();
  bobConnects();
  bobJoinsPc();

  giveOp("bob");
  bobSays("TOPIC #pc :a new topic");
  heard().line(":bob TOPIC #pc :a new topic");
  bobSays("NICK robert");
  heard().line(":bob NICK robert");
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
  EXPECT_EQ(nextLine(), ":joe PART #pc") << "the kick must free the caller's channel";

  say("topic #pc still here\r");
  lineMatching(":" + kServer + " 441 joe #pc :*");
}

TEST_P(IrcServersThroughTheNode, QueriesComeBackInTheirEarlyForms) {
  dialAndRegister();
  joinPc();
  say("topic #pc chat here today\r");
  heard().line(":joe TOPIC #pc :chat here today");
  bobConnects();
  bobJoinsPc();

  say("names #pc\r");
  const std::string names = heard().lineWhere(
      [](const std::string& l) { return startsWith(l, "NAMREPLY = #pc :"); }, "with the names");
  EXPECT_NE(names.find("@joe"), std::string::npos) << names;
  EXPECT_NE(names.find("bob"), std::string::npos) << names;

  say("who #pc\r");
  lineMatching("WHOREPLY #pc *bob 127.0.0.1 " + kServer + " bob H :Bob Jones");

  say("whois bob\r");
  lineMatching(":" + kServer + " 311 joe bob *bob 127.0.0.1 * :Bob Jones");
  heard().line(":" + kServer + " 312 joe " + kServer + " :" + IrcServerProcess::kDescription);
  const std::string idle = lineMatching(":" + kServer + " 317 joe bob * :*");
  const std::string idleWords = idle.substr(0, idle.find(" :"));
  EXPECT_EQ(std::count(idleWords.begin(), idleWords.end(), ' '), 4) << "no sign-on time: " << idle;

  say("list\r");
  heard().line(":" + kServer + " 322 joe #pc 2 :chat here today");
  say("topic #pc\r");
  heard().line(":" + kServer + " 332 joe #pc :chat here today");
  say("mode #pc\r");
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
        return startsWith(l, ":joe!") && l.find(" INVITE bob ") != std::string::npos &&
               l.ends_with("#side");
      },
      "with the invitation");

  say("away gone to lunch\r");
  lineMatching("NOTICE * :*** You * away*");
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
  heard().line("quit");
  heard().lineWhere([](const std::string& l) { return startsWith(l, "ERROR :"); },
                    "with the error");
  heard().lineWhere([](const std::string& l) { return startsWith(l, "%Call cleared"); },
                    "clearing the call");
  heard().line("NO CARRIER");
}

TEST_P(IrcServersThroughTheNode, TypedLinesReachTheServerAsMeant) {
  dialAndRegister();
  joinPc();
  bobConnects();
  bobJoinsPc();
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

INSTANTIATE_TEST_SUITE_P(Servers, IrcServersThroughTheNode,
                         ::testing::Values(ServerKind::kNgircd, ServerKind::kInspircd),
                         [](const auto& param) {
                           return param.param == ServerKind::kNgircd ? std::string("ngircd")
                                                                     : std::string("inspircd");
                         });

}  // namespace
}  // namespace yarnwick::node
