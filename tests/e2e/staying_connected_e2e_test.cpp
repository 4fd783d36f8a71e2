// Sessions that must outlast the server's patience and its limits: the
// client held away from the line longer than the server waits for a PONG,
// a nickname longer than the server takes, a refused change, and a quit
// typed right behind other lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "e2e/chat_session.h"
#include "support/poll_until.h"

namespace yarnwick::e2e {
namespace {

// The server pings after 4 idle seconds and gives up 3 seconds later.
class HeldAway : public ChatSession {
 protected:
  testing::ServerSettings serverSettings() const override {
    return {.pingSeconds = 4, .pongSeconds = 3};
  }
};

constexpr auto kPastThePingTimeout = std::chrono::seconds(12);

TEST_P(HeldAway, TheEditorHelpAndAShellCommandHoldTheClientPastThePingTimeout) {
  ASSERT_TRUE(joins("#pc"));
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));

  screen().typeText("typed slowly");
  std::this_thread::sleep_for(kPastThePingTimeout);
  screen().typeText(" and sent");
  screen().pressKey("Enter");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> typed slowly and sent")) << bob().heard("#pc");

  type("/help");
  ASSERT_TRUE(sees("--More--"));
  std::this_thread::sleep_for(kPastThePingTimeout);
  screen().typeText("q");
  type("back from help");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> back from help")) << bob().heard("#pc");

  type("/exec sleep 12");
  ASSERT_TRUE(sees("*** Press [Enter] to continue.", 20));
  screen().pressKey("Enter");
  type("back from the shell");
  EXPECT_TRUE(bob().waitFor("#pc", "<joe> back from the shell")) << bob().heard("#pc");
  EXPECT_EQ(screen().capture().find("Aborting"), std::string::npos) << screen().capture();
}

// Nicknames of nine characters at most, and a client that asks for ten.
class NineCharacterNicknames : public ChatSession {
 protected:
  testing::ServerSettings serverSettings() const override { return {.nickLength = 9}; }
  std::string nickname() const override { return "marmaladex"; }
};

TEST_P(NineCharacterNicknames, ATenCharacterNameJoinsTalksAndPartsWhileOthersSeeNine) {
  EXPECT_TRUE(sees("Others see you as marmalade")) << server().log();
  ASSERT_TRUE(typeAndSee("/join #pc", "*** marmaladex has joined Channel #pc"));
  EXPECT_NE(statusLine().find("Chn: #pc "), std::string::npos) << statusLine();
  EXPECT_EQ(rowStartingWith("*** End of /NAMES"), "") << "the own join suppresses the end of names";
  ASSERT_TRUE(bob().join("#pc"));
  ASSERT_TRUE(sees("*** bob has joined Channel #pc"));

  type("hello from a long name");
  EXPECT_TRUE(bob().waitFor("#pc", "<marmalade> hello from a long name")) << bob().heard("#pc");
  EXPECT_TRUE(sees(">> hello from a long name"));
  bob().say("#pc", "hi back");
  EXPECT_TRUE(sees("<#pc:bob> hi back"));
  bob().command("/PRIVMSG marmalade :just you");
  EXPECT_TRUE(sees("*bob* just you"));

  ASSERT_TRUE(typeAndSee("/part", "*** marmaladex has left Channel #pc"));
  EXPECT_EQ(statusLine().find("Chn: #pc "), std::string::npos) << statusLine();
  EXPECT_TRUE(bob().waitFor("#pc", "marmalade")) << bob().heard("#pc");
}

TEST_P(NineCharacterNicknames, ARefusedNickPutsThePreviousNameBackOnTheStatusLine) {
  ASSERT_TRUE(bob().join("#other"));  // the name bob is taken
  const std::string inUse = "*** That nickname is already in use.";
  const std::string reason = std::string(testing::kServerName) + " Nickname 9lives refused: ";
  // Only the name in use reads "in use"; the other refusal shows the
  // server's own reason.
  struct Case {
    std::string refused;
    int inUseShown;  // times the screen has said "in use" after it
  };
  for (const Case& c : {Case{"9lives", 0}, Case{"bob", 1}}) {
    type("/nick " + c.refused);
    EXPECT_TRUE(testing::pollUntil(5,
                                   [&] {
                                     const std::vector<std::string> rows = conversation();
                                     return rowStartingWith(reason) != "" &&
                                            std::count(rows.begin(), rows.end(), inUse) ==
                                                c.inUseShown;
                                   }))
        << c.refused << ":\n"
        << screen().capture();
    // The status line has room for nine characters of the name.
    EXPECT_TRUE(testing::pollUntil(5, [&] {
      return statusLine().rfind(" Yarnwick: marmalade \u2502", 0) == 0;
    })) << statusLine();
    ASSERT_TRUE(typeAndSee("/join #pc", "*** marmaladex has joined Channel #pc"));
    ASSERT_TRUE(typeAndSee("/part", "*** marmaladex has left Channel #pc"));
  }
  const std::vector<std::string> rows = conversation();
  EXPECT_EQ(std::count(rows.begin(), rows.end(), inUse), 1) << screen().capture();
}

// How each server words the sign-off of a client that sent a bare "quit";
// a connection that merely closed reads otherwise on each.
std::string quitText(ServerKind kind, const std::string& nick) {
  switch (kind) {
    case ServerKind::Ngircd:
      return nick + "(~joe@127.0.0.1) has quit \"" + nick + "\"";
    case ServerKind::Inspircd:
      return nick + "(joe@127.0.0.1) has quit \"Client exited\"";
    case ServerKind::Hybrid:
      return nick + "(~joe@127.0.0.1) has quit \"Quit: \"";
  }
  return "";
}

// The client's /quit right behind lines typed ahead of it, several times:
// the server hears the quit each time, not a dropped connection.
TEST_P(HeldAway, AQuitRightBehindABurstOfTypedLinesAlwaysReachesTheServer) {
  ASSERT_TRUE(bob().join("#pc"));
  const std::string options = "--host irc=127.0.0.1:" + std::to_string(server().port());
  for (int round = 0; round < 3; ++round) {
    const std::string nick = "quitter" + std::to_string(round);
    ClientRun quitter =
        startClient(ircrcText(), {{"YARNWICK_NODE_OPTIONS", options}, {"IRCNICK", nick}});
    ASSERT_TRUE(quitter.terminal->waitFor("*** End of", 15)) << quitter.terminal->capture();
    quitter.terminal->typeText("/join #pc");
    quitter.terminal->pressKey("Enter");
    ASSERT_TRUE(quitter.terminal->waitFor("*** " + nick + " has joined Channel #pc"));
    // A second of membership: ircd-hybrid passes on the quit text only then.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (int n = 0; n < 8; ++n) {
      quitter.terminal->typeText("line " + std::to_string(n));
      quitter.terminal->pressKey("Enter");
    }
    quitter.terminal->typeText("/quit");
    quitter.terminal->pressKey("Enter");
    EXPECT_TRUE(quitter.terminal->waitForExit());
    EXPECT_TRUE(bob().waitFor("", quitText(GetParam(), nick))) << bob().heard("");
  }
}

YARNWICK_ON_EACH_SERVER(HeldAway);
YARNWICK_ON_EACH_SERVER(NineCharacterNicknames);

}  // namespace
}  // namespace yarnwick::e2e
