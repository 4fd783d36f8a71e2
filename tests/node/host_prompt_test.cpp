// The terminal server's "Which Host?" prompt as a person at a terminal
// meets it: what is typed is echoed, help lists the hosts, and only the
// hosts the node serves are reached.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "scripted_caller.h"

namespace yarnwick::node {
namespace {

using testing::ScriptedCall;

// A table of typed requests is played, each against a fresh ScriptedCall whose node serves the
// single name irc. For each row the test compares the exact text heard and the address a
// connection was tried to, if any. A request that opens a connection is heard as its echo alone,
// while help and refusals end with the prompt again, so a missing or doubled prompt fails the row.
constexpr std::string_view kPrompt = "\r\nWhich Host? ";
const HostAddress kIrc{"127.0.0.1", "16667"};

NodeSettings servingIrc(bool anyHost) {
  NodeSettings settings;
  settings.terminal.hosts["irc"] = kIrc;
  settings.terminal.anyHost = anyHost;
  return settings;
}

TEST(HostPrompt, EachRequestItsEchoAndWhetherAConnectionIsTried) {
  struct Case {
    bool anyHost;
    std::string typed;
    std::string heard;
    std::optional<HostAddress> opened;
  };
  const std::string help =
      "\r\nirc 127.0.0.1:16667\r\nUsage: telnet HOST [PORT], or a host name alone\r\n";
  const std::string refusedOutside = "\r\n%Host not served by this node: 10.1.2.3 6667";
  const std::vector<Case> cases{
      {false, "irc\r", "irc", kIrc},
      {false, "telnetirc 6667\r", "telnetirc 6667", kIrc},
      // "telnet" run together with a host that is not the table's is a host name.
      {true, "telnetlab\r", "telnetlab", HostAddress{"telnetlab", "6667"}},
      {true, "telnetlab 7000\r", "telnetlab 7000", HostAddress{"telnetlab", "7000"}},
      {true, "TELNET lab\r", "TELNET lab", HostAddress{"lab", "6667"}},
      // A tab counts as a blank.
      {true, "telnet\tlab\t7000\r", "telnet lab 7000", HostAddress{"lab", "7000"}},
      {false, "\tirc\r", " irc", kIrc},
      {false, "telnet 127.0.0.1 16667\r", "telnet 127.0.0.1 16667", kIrc},
      {false, "irx\bc\r", "irx\b \bc", kIrc},
      {false, "\b\x7fi\x7firc\r", "i\b \birc", kIrc},
      {false, "telnet 10.1.2.3 6667\r",
       "telnet 10.1.2.3 6667" + refusedOutside + std::string(kPrompt), std::nullopt},
      {true, "telnet 10.1.2.3 6667\r", "telnet 10.1.2.3 6667", HostAddress{"10.1.2.3", "6667"}},
      // The ircrc's host line left empty: the request is "telnet 6667".
      {true, "telnet 6667\r", "telnet 6667\r\n%Host name missing" + std::string(kPrompt),
       std::nullopt},
      {true, "telnet 12345 6667\r",
       "telnet 12345 6667\r\n%Host name missing" + std::string(kPrompt), std::nullopt},
      {true, "telnet\r", "telnet\r\n%Host name missing" + std::string(kPrompt), std::nullopt},
      {false, "help\r", "help" + help + std::string(kPrompt), std::nullopt},
      {false, "?\r\n", "?" + help + std::string(kPrompt), std::nullopt},
      {true, " help \r",
       " help " + help.substr(0, help.find("Usage")) + "Any other host may be named as well.\r\n" +
           help.substr(help.find("Usage")) + std::string(kPrompt),
       std::nullopt},
  };
  for (const Case& c : cases) {
    ScriptedCall call(servingIrc(c.anyHost));
    call.dialUp();
    call.type(c.typed);
    EXPECT_EQ(call.heard(), c.heard) << ::testing::PrintToString(c.typed);
    EXPECT_EQ(call.opened(), c.opened) << ::testing::PrintToString(c.typed);
  }
}

}  // namespace
}  // namespace yarnwick::node
