// When the terminal server never connects, the reason it gave last is left
// below the fatal message, cleaned of anything that could act on the
// terminal and cut to two rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/exit_status.h"
#include "startup/connection_test_support.h"

namespace yarnwick::testing {
namespace {

const std::string kNoServer = "*** Unable to connect to server: Aborting.";
const std::string kPrompt = "\r\nWhich Host? ";

// What the terminal server sends to the telnet request, at 2 s; the prompt
// it starts with has come at 1 s.
struct Case {
  std::string name;
  std::vector<std::string> hostTexts;  // one after another, a second apart
  std::string shown;                   // rows 2 and 3 of page 0 run together
};

std::string rows2And3(const Scenario& t) {
  return t.rowText(2, 0) + t.rowText(3, 0);
}

TEST(HostStageEnding, TheLastReasonIsShownBelowTheMessage) {
  const std::string longReason = "%TLS: certificate not trusted for " + std::string(300, 'h');
  const std::vector<Case> cases = {
      {"refused",
       {"\r\n%Host unreachable: Connection refused" + kPrompt},
       "%Host unreachable: Connection refused"},
      {"the last of two reasons",
       {"\r\n%Host name missing\r\n%Login: the server refused SASL" + kPrompt},
       "%Login: the server refused SASL"},
      {"a reason that arrives in pieces",
       {"\r\n%Host not ser", "ved by this node: 10.1.2.3"},
       "%Host not served by this node: 10.1.2.3"},
      {"no reason at all", {"\r\nno answer here" + kPrompt}, ""},
      {"nothing after the prompt", {}, ""},
      {"a percent sign inside a line is no reason", {"\r\nload 50% of the lines" + kPrompt}, ""},
      {"control bytes and escape sequences",
       {"\r\n%TLS: \x1b[2J\x1b]0;owned\x07no\x08t trusted\x1b[31m\x9b" + kPrompt},
       "%TLS: [2J]0;ownednot trusted[31m"},
      {"a very long reason", {"\r\n" + longReason + kPrompt}, longReason.substr(0, 158)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    std::vector<Arrival> arrivals = {{kPrompt, 1.0}};
    double at = 2.0;
    for (const std::string& text : c.hostTexts) arrivals.push_back({text, at++});
    prepareDialling(t, arrivals);
    EXPECT_EQ(connect(t), RunEnd::ProgramEnd) << t.diagnostics();
    t.expectRow(1, kNoServer, 0);
    EXPECT_EQ(rows2And3(t), c.shown);
    EXPECT_EQ(t.rowText(4, 0), "");
    EXPECT_EQ(t.exitStatus, exitCode(ExitStatus::NoServer));
  }
}

// A reason followed by the host question again is a refusal: the program
// ends as soon as the question is whole, not when the limit runs out. A
// question alone, with no reason, is no refusal (a terminal server may ask
// again after each empty line), and neither is a reason alone.
TEST(HostStageEnding, ARefusalEndsTheWaitAtOnce) {
  const struct {
    const char* what;
    std::vector<Arrival> after;  // after the prompt at 1 s
    std::string shown;
    double earliest, latest;  // when the program ends
  } cases[] = {
      {"a refusal",
       {{"\r\n%TLS: certificate not trusted for 127.0.0.1", 2.0}, {kPrompt, 2.5}},
       "%TLS: certificate not trusted for 127.0.0.1",
       2.5,
       3.0},
      {"a question without a reason", {{kPrompt, 2.0}}, "", 16.0, 18.0},
      {"a reason without the question",
       {{"\r\n%Host unreachable: timed out\r\n", 2.0}},
       "%Host unreachable: timed out",
       16.0,
       18.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario t;
    std::vector<Arrival> arrivals = {{kPrompt, 1.0}};
    arrivals.insert(arrivals.end(), c.after.begin(), c.after.end());
    prepareDialling(t, arrivals);
    EXPECT_EQ(connect(t), RunEnd::ProgramEnd) << t.diagnostics();
    t.expectRow(1, kNoServer, 0);
    EXPECT_EQ(rows2And3(t), c.shown);
    EXPECT_GE(t.clock.now, c.earliest);
    EXPECT_LT(t.clock.now, c.latest);
  }
}

// A cleared call is asked for again; what the terminal server said before
// it cleared belongs to the request it answered, not to the last one.
TEST(HostStageEnding, AReasonBeforeAClearedCallIsNotShownForTheNextRequest) {
  Scenario t;
  prepareDialling(t, {{kPrompt, 1.0},
                      {"\r\n%Host unreachable: No route to host\r\n%Call cleared - bye", 2.0},
                      {kPrompt, 3.0}});
  EXPECT_EQ(connect(t), RunEnd::ProgramEnd) << t.diagnostics();
  t.expectRow(1, kNoServer, 0);
  EXPECT_EQ(rows2And3(t), "");
  EXPECT_EQ(t.exitStatus, exitCode(ExitStatus::NoServer));
}

}  // namespace
}  // namespace yarnwick::testing
