// A call's limits in the node's own logic, on the test's clock: how long a
// caller may stay silent before it has reached a host, and how a call ends
// when the node stops.
#include <gtest/gtest.h>

#include "node/call/line_pace.h"
#include "node/call/server_backlog.h"
#include "scripted_caller.h"

namespace yarnwick::node {
namespace {

using testing::ScriptedCall;

// Milliseconds on the test's clock. The expected words below spell this out as 30 seconds, so a
// new value here needs new words there.
constexpr Millis kLimit = 30000;

// A node that knows one host, "irc", and hangs up after kLimit of silence. With answered set, the
// call is taken as already connected, so a test reaches the host prompt without dialling.
NodeSettings limited(bool answered = false) {
  NodeSettings settings;
  settings.terminal.hosts["irc"] = HostAddress{"127.0.0.1", "16667"};
  settings.idleLimit = kLimit;
  settings.modem.answered = answered;
  return settings;
}

TEST(IdleLimit, ASilentCallerIsHungUpWithTheWordsOfTheStageItWaitsIn) {
  struct Case {
    const char* stage;
    bool answered;
    bool dial;
    const char* words;
  };
  // Without a call up, only the modem's own result is heard. Once the host prompt is reached, the
  // reason comes before it.
  const Case cases[] = {
      {"modem command mode", false, false, "\r\nNO CARRIER\r\n"},
      {"Which Host?", false, true,
       "\r\n%Idle timeout - no input for 30 seconds\r\n\r\nNO CARRIER\r\n"},
      // Behind the caller's own modem, that modem reports the carrier gone.
      {"Which Host? behind an answered line", true, false,
       "\r\n%Idle timeout - no input for 30 seconds\r\n"},
  };
  for (const Case& c : cases) {
    ScriptedCall call(limited(c.answered));
    call.lineOpens();
    if (c.dial) call.dialUp();
    // Reading takes what was heard so far, so the greeting and dial results don't mix with the
    // words checked below.
    call.heard();
    // One millisecond short of the limit and then the last one pin the hang-up to the exact
    // moment.
    call.wait(kLimit - 1);
    EXPECT_FALSE(call.lineDropped()) << c.stage;
    EXPECT_EQ(call.heard(), "") << c.stage;
    call.wait(1);
    EXPECT_TRUE(call.lineDropped()) << c.stage;
    EXPECT_EQ(call.heard(), c.words) << c.stage;
    call.wait(kLimit);
    EXPECT_EQ(call.heard(), "") << c.stage << ": the words come once";
  }
}

TEST(IdleLimit, EachByteTypedStartsTheSilenceAgain) {
  ScriptedCall call(limited());
  call.lineOpens();
  call.wait(kLimit - 1000);
  call.type("A");  // a byte of a command never finished
  call.wait(kLimit - 1000);
  EXPECT_FALSE(call.lineDropped());
  // The clock starts at 100000 and the byte comes 29000 later, at 129000, so the deadline is
  // 129000 + 30000 = 159000. It is now 158000, and the last wait reaches it exactly.
  EXPECT_EQ(call.core().nextDeadline(), std::optional<Millis>(100000 + 2 * kLimit - 1000));
  call.wait(1000);
  EXPECT_TRUE(call.lineDropped());
}

TEST(IdleLimit, AQuietIrcCallIsNeverHungUpAndTheSilenceCountsAgainOnceItEnds) {
  ScriptedCall call(limited());
  call.lineOpens();
  call.connectToHost();
  for (int i = 0; i < 10; ++i) call.wait(kLimit);
  EXPECT_FALSE(call.lineDropped()) << "ten limits of quiet while IRC is relayed";
  // The host's end of the call brings NO CARRIER but keeps the line open: the caller is back in
  // command mode, where the limit applies again.
  call.hostCloses("closed by remote host");
  EXPECT_EQ(call.heard(), "\r\n%Call cleared - closed by remote host\r\n\r\nNO CARRIER\r\n");
  call.wait(kLimit - 1);
  EXPECT_FALSE(call.lineDropped()) << "the silence counts from the end of the IRC call";
  call.wait(1);
  EXPECT_TRUE(call.lineDropped());
}

TEST(IdleLimit, WhileTheHostIsBeingReachedTheCallerMayBeSilent) {
  ScriptedCall call(limited());
  call.lineOpens();
  call.dialUp();
  call.type("telnetirc 6667\r");
  // Asserted, because the silence below means nothing unless the node is really waiting for the
  // host's answer.
  ASSERT_TRUE(call.opened());
  call.wait(kLimit * 2);
  EXPECT_FALSE(call.lineDropped());
  call.hostRefuses("Connection refused");
  call.heard();
  call.wait(kLimit);
  EXPECT_TRUE(call.lineDropped()) << "back at the prompt, silence counts again";
}

TEST(IdleLimit, NoLimitWhenNoneIsSet) {
  ScriptedCall call;
  call.dialUp();
  call.wait(Millis{24} * 3600 * 1000);
  EXPECT_FALSE(call.lineDropped());
  // Having no deadline at all also means that an idle call never asks to be woken.
  EXPECT_FALSE(call.core().nextDeadline());
}

TEST(NodeStop, EachCallEndsAsTheNodesOwnHangUpWouldWithTheReasonToBothSides) {
  struct Case {
    const char* stage;
    void (*reach)(ScriptedCall&);
    const char* heard;
    const char* hostGot;
  };
  const Case cases[] = {
      {"relaying", [](ScriptedCall& c) { c.connectToHost(); },
       "\r\n%Call cleared - node shutting down\r\n\r\nNO CARRIER\r\n",
       "QUIT :node shutting down\r\n"},
      {"at the host prompt", [](ScriptedCall& c) { c.dialUp(); },
       "\r\n%Call cleared - node shutting down\r\n\r\nNO CARRIER\r\n", ""},
      {"in modem command mode", [](ScriptedCall&) {}, "", ""},
  };
  for (const Case& c : cases) {
    ScriptedCall call(limited());
    call.lineOpens();
    c.reach(call);
    call.heard();
    // Drops what reaching the stage sent to the host, so that only the parting QUIT is compared.
    call.hostGot();
    call.nodeStops("node shutting down");
    EXPECT_EQ(call.heard(), c.heard) << c.stage;
    EXPECT_EQ(call.hostGot(), c.hostGot) << c.stage;
    EXPECT_TRUE(call.lineDropped()) << c.stage;
  }
}

TEST(LinePace, ALineCarriesTenBitsACharacterAtItsSpeedAndBanksOnlyABurst) {
  for (const int speed : {300, 2400, 19200}) {
    LinePace pace;
    pace.setSpeed(speed);
    std::size_t carried = 0;
    // At 300 bits a second a step of 7 ms earns only 0.21 characters, so the total comes out right
    // only if fractions are kept between calls.
    for (Millis now = 1000; now <= 11000; now += 7) {  // ten seconds, woken often
      const std::size_t n = pace.allowance(now);
      pace.carried(n, now);
      carried += n;
    }
    const double expected = speed;  // ten seconds of speed / 10 characters a second
    EXPECT_NEAR(static_cast<double>(carried), expected, expected * 0.01 + 8) << speed;
  }
  LinePace pace;
  pace.setSpeed(2400);
  // Starts the pace's clock at 0, so that the next call sees a full minute of idle time.
  pace.allowance(0);
  EXPECT_EQ(pace.allowance(60000), 4u) << "a minute idle banks 20 ms: 4.8 characters";
  pace.carried(4, 60000);
  EXPECT_EQ(pace.allowance(60000), 0u);
  // The bank reaches back 20 ms, to 59980. Five characters at 240 a second take 20.83 ms from
  // there, which ends at 60000.83, so the wake-up is rounded up to 60001. The sum gives the same:
  // 59980 + 16 + 5.
  EXPECT_EQ(pace.nextAt(), std::optional<Millis>(60000 - 20 + 4 * 1000 / 240 + 5));
  EXPECT_EQ(pace.allowance(*pace.nextAt()), 1u);

  // With no speed set, nothing is held back: there is no moment to wait for and the allowance is
  // practically unlimited.
  LinePace unpaced;
  EXPECT_FALSE(unpaced.nextAt());
  EXPECT_GT(unpaced.allowance(0), std::size_t{1} << 30);
}

TEST(ServerBacklog, ACallEndsOnceTheServerTakesNothingForAWhileOrTooMuchWaits) {
  // The first argument of overdue is the number of bytes still waiting. Nothing has been written
  // yet, so only the cap can decide here.
  ServerBacklog backlog;
  EXPECT_FALSE(backlog.overdue(ServerBacklog::kCap, 0)) << "up to the cap may wait";
  EXPECT_TRUE(backlog.overdue(ServerBacklog::kCap + 1, 0));

  backlog.written(100, false, 1000);
  EXPECT_EQ(backlog.deadline(), std::optional<Millis>(1000 + ServerBacklog::kStallLimit));
  backlog.written(100, false, 5000);  // nothing taken: the wait runs on
  EXPECT_FALSE(backlog.overdue(100, 1000 + ServerBacklog::kStallLimit - 1));
  EXPECT_TRUE(backlog.overdue(100, 1000 + ServerBacklog::kStallLimit));

  backlog.written(50, true, 30000);  // some taken: the wait starts anew
  // The moment that was overdue before the server took 50 bytes no longer is, since the limit now
  // runs from 30000.
  EXPECT_FALSE(backlog.overdue(50, 1000 + ServerBacklog::kStallLimit));
  EXPECT_TRUE(backlog.overdue(50, 30000 + ServerBacklog::kStallLimit));

  backlog.written(0, true, 40000);  // all taken: nothing to wait for
  EXPECT_FALSE(backlog.deadline());
  EXPECT_FALSE(backlog.overdue(0, 1000000));
}

}  // namespace
}  // namespace yarnwick::node
