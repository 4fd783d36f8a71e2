// The first server line, read by the connection script before the main
// loop runs, with the real server line reader and message handler.
#include <gtest/gtest.h>

#include <string>

#include "startup/connection_test_support.h"

namespace yarnwick::testing {
namespace {

TEST(ConnectionFirstLine, WhatFollowsConnectIsReadBeforeTheScreenIsCleared) {
  Scenario t;
  prepareDialling(t, {{"Which Host?", 1.0}});
  // The rest of the terminal server's line is the first server line; it is
  // shown and then cleared with the dialling messages. The IRC server's
  // line after it is the main loop's.
  t.receiveBytes("connected to irc.tolva.net\r\n:irc.tolva.net 372 me :- hello\r\n", 2.0);
  EXPECT_EQ(connect(t), RunEnd::ScriptExhausted);
  t.expectRow(1, ":irc.tolva.net 372 me :- hello");
  t.expectRow(2, "");
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
}

TEST(ConnectionFirstLine, AFirstPingIsAnsweredRightAfterRegistration) {
  Scenario t;
  prepareDialling(t, {{"Which Host?", 1.0}});
  t.receiveBytes("connect", 2.0);
  t.receive("PING :irc.tolva.net", 2.0);
  EXPECT_EQ(connect(t), RunEnd::ScriptExhausted);
  EXPECT_EQ(t.sentSoFar().substr(t.sentSoFar().find("nick me\r")), "nick me\rPONG irc.tolva.net\r");
}

TEST(ConnectionFirstLine, AFirstLineDroppedByAFailingStepDoesNotSkipTheRestOfStartUp) {
  Scenario t;
  prepareDialling(t, {{"Which Host?", 1.0}});
  // The command word is the last word of the line: a text operation fails
  // and the line is dropped, which restarts the main loop once it runs.
  t.receiveBytes("connect", 2.0);
  t.receive(":irc.tolva.net NOTICE", 2.0);
  t.receive("PING :irc.tolva.net", 3.0);
  EXPECT_EQ(connect(t), RunEnd::ScriptExhausted);
  EXPECT_TRUE(t.s.mainLoopStarted);
  EXPECT_EQ(t.rowText(24).substr(0, 13), " Yarnwick: me");
  t.expectRow(25, "+");
  for (int row = 1; row <= 23; ++row) t.expectRow(row, "");
  EXPECT_EQ(t.sentSoFar().substr(t.sentSoFar().find("nick me\r")), "nick me\rPONG irc.tolva.net\r");
}

}  // namespace
}  // namespace yarnwick::testing
