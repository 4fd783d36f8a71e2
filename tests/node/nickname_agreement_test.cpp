// The gateway keeping the caller's nickname and the server's in agreement,
// and telling the caller why the server ended its session: lines in from
// one side, lines out to both.
#include "node/gateway/nickname_agreement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/gateway/gateway.h"
#include "scripted_caller.h"

namespace yarnwick::node {
namespace {

using Lines = std::vector<std::string>;

// A gateway and the lines each side got from its last step.
class Relay {
 public:
  // Each step starts with an empty output, so toCaller() and toServer() show the last line's
  // effect only. Returning the relay lets a test feed a line and read the result in one
  // expression. The time passed in stays at 0, so nothing here depends on a clock.
  Relay& server(std::string_view line) {
    out_ = GatewayOutput();
    gateway_.fromServer(line, 0, out_);
    return *this;
  }
  Relay& caller(std::string_view line) {
    out_ = GatewayOutput();
    gateway_.fromCaller(line, 0, out_);
    return *this;
  }
  // This is a reference into the output of the last step: the next server() or caller() replaces
  // what it shows, so compare it before going on.
  const Lines& toCaller() const { return out_.toCaller; }
  const Lines& toServer() const { return out_.toServer; }

  // Registers as the caller does; the server welcomes the name it took.
  void registerAs(const std::string& asked, const std::string& taken) {
    // Asked and taken differ when the server cut the name: "marmaladex" asked and "marmalade"
    // taken leaves the caller with ten letters and the server with nine. Afterwards the output
    // still holds the answer to the welcome, which a test may check.
    caller("user joe 1 1 Joe Smith");
    caller("nick " + asked);
    server(":irc.test 001 " + taken + " :Welcome " + taken + "!joe@127.0.0.1");
  }

 private:
  Gateway gateway_;
  GatewayOutput out_;
};

// One line crossing the gateway and what comes out on the far side. An empty list of arrivals
// would mean that the line was swallowed.
struct Crossing {
  bool fromServer;
  std::string line;
  Lines arrives;  // at the other side
};

void expectCrossings(Relay& relay, const std::vector<Crossing>& crossings) {
  // The rows share one relay and build on each other: a rename in one row decides how the next is
  // rewritten, so they cannot be reordered freely. Only the opposite side is compared; a line sent
  // back to where the input came from would go unnoticed here.
  for (const Crossing& c : crossings) {
    if (c.fromServer) {
      EXPECT_EQ(relay.server(c.line).toCaller(), c.arrives) << "server sent: " << c.line;
    } else {
      EXPECT_EQ(relay.caller(c.line).toServer(), c.arrives) << "caller sent: " << c.line;
    }
  }
}

TEST(NicknameAgreement, ANameTheServerCutIsTheCallersOwnBothWays) {
  Relay relay;
  relay.registerAs("marmaladex", "marmalade");
  // The welcome reaches the caller as a plain notice, its text untouched.
  EXPECT_EQ(relay.toCaller(), Lines{"NOTICE * :*** Welcome marmalade!joe@127.0.0.1"});
  // The name is replaced only as a whole word in a place that holds a nickname: "marmalades" and
  // "Marmalade2" stay, "MARMALADE" matches in spite of its case, and message text is left alone in
  // both directions. The notice about the name comes with the first end of the MOTD and is not
  // repeated at the second. A KICK of the caller is followed by a PART in its name.
  expectCrossings(
      relay, {
                 {true,
                  ":irc.test 376 marmalade :End of MOTD command",
                  {"NOTICE * :*** End of MOTD command",
                   ":irc.test NOTICE marmaladex :Others see you as marmalade"}},
                 {true,
                  ":irc.test 422 marmalade :MOTD File is missing",
                  {"NOTICE * :*** MOTD File is missing"}},
                 {true, ":marmalade!joe@h JOIN :#pc", {":marmaladex JOIN #pc"}},
                 {true,
                  ":irc.test 353 marmalade = #pc :@marmalade +bob Marmalade2",
                  {"NAMREPLY = #pc :@marmaladex +bob Marmalade2"}},
                 {true,
                  ":irc.test 366 marmalade #pc :End of /NAMES list.",
                  {":irc.test 366 marmaladex #pc :End of /NAMES list."}},
                 {true,
                  ":bob!b@h PRIVMSG marmalade :hi marmalade",
                  {":bob PRIVMSG marmaladex :hi marmalade"}},
                 {true,
                  ":bob!b@h PRIVMSG #pc :marmalade: there?",
                  {":bob PRIVMSG #pc :marmalade: there?"}},
                 {true, ":bob!b@h MODE #pc +o MARMALADE", {":bob MODE #pc +o marmaladex"}},
                 {true, ":marmalades!m@h JOIN #pc", {":marmalades JOIN #pc"}},
                 {true,
                  ":bob!b@h KICK #pc marmalade :out",
                  {":bob KICK #pc marmaladex :out", ":marmaladex PART #pc"}},
                 {true, ":marmalade!joe@h PART #pc", {":marmaladex PART #pc"}},
                 {false, "privmsg #pc hello", {"PRIVMSG #pc :hello"}},
                 {false, "privmsg marmaladex note to self", {"PRIVMSG marmalade :note to self"}},
                 {false, "whois marmaladex", {"whois marmalade"}},
                 {false, "mode marmaladex +i", {"mode marmalade +i"}},
                 {false, "privmsg #pc I am marmaladex", {"PRIVMSG #pc :I am marmaladex"}},
             });
}

TEST(NicknameAgreement, ANameRefusedAtRegistrationIsReplacedUntilTheServerTakesOne) {
  Relay relay;
  // Ten letters against a server that allows nine. Attempt 0 of the replacement cuts "marmaladex"
  // to "marmalade", which goes out without the caller having to choose.
  relay.caller("nick marmaladex");
  relay.server(":irc.test 432 * marmaladex :Nickname too long, max. 9 characters");
  EXPECT_EQ(relay.toServer(), Lines{"NICK marmalade"});
  EXPECT_EQ(relay.toCaller(), (Lines{":irc.test NOTICE marmaladex :Nickname marmaladex refused "
                                     "(Nickname too long, max. 9 characters), trying marmalade"}));
  // A name held back gets a digit; one the same as the refused name is skipped.
  EXPECT_EQ(relay.server(":irc.test 437 * marmalade :Nick is temporarily unavailable").toServer(),
            Lines{"NICK marmalad1"});
  EXPECT_EQ(relay.server(":irc.test 437 * marmalad1 :Nick is temporarily unavailable").toServer(),
            Lines{"NICK marmalad2"});
  relay.server(":irc.test 001 marmalad2 :Welcome");
  EXPECT_EQ(relay.toCaller().at(0), "NOTICE * :*** Welcome");
  // However many names were tried, the caller goes on as "marmaladex"; only the server's side has
  // become "marmalad2".
  EXPECT_EQ(relay.server(":marmalad2!joe@h JOIN #pc").toCaller(), Lines{":marmaladex JOIN #pc"});
}

TEST(NicknameAgreement, ANameInUseAtRegistrationReachesTheCallerWhichChoosesAgain) {
  Relay relay;
  relay.caller("user joe 1 1 Joe Smith");
  relay.caller("nick alice");
  // Code 433 is treated differently from 432 and 437: it goes to the caller unchanged, because the
  // caller can answer it with a name of its own choice.
  EXPECT_EQ(relay.server(":irc.test 433 * alice :Nickname is already in use").toCaller(),
            Lines{":irc.test 433 * alice :Nickname is already in use"});
  EXPECT_TRUE(relay.toServer().empty()) << "no name of the node's own is tried";
  EXPECT_EQ(relay.caller("nick alice2").toServer(), Lines{"nick alice2"});
  relay.server(":irc.test 001 alice2 :Welcome");
  // The caller chose "alice2" itself, so both sides agree and nothing is mapped. "alice" is now
  // simply someone else, and a message to that name must reach that user and not the caller.
  expectCrossings(relay, {
                             {true, ":irc.test 376 alice2 :End", {"NOTICE * :*** End"}},
                             {true, ":alice!a@h PRIVMSG #pc :hi", {":alice PRIVMSG #pc :hi"}},
                             {true, ":alice2!joe@h JOIN #pc", {":alice2 JOIN #pc"}},
                             {false, "privmsg alice psst", {"PRIVMSG alice :psst"}},
                         });
}

TEST(NicknameAgreement, WhenEveryReplacementIsRefusedTheCallerHearsTheRefusal) {
  Relay relay;
  relay.caller("nick joe");
  std::string refused = "joe";
  // The loop follows the node's own proposals, refusing each until no more come. For "joe" that is
  // joe1 up to joe9, as attempt 10 yields nothing. The limit of 20 rounds only keeps a node that
  // never gives up from hanging the test.
  for (int round = 0; round < 20 && relay.toServer() != Lines{}; ++round) {
    relay.server(":irc.test 437 * " + refused + " :Held");
    // Takes the proposed name out of the line by skipping the five characters of "NICK ", so the
    // next refusal names what was really sent.
    if (!relay.toServer().empty()) refused = relay.toServer().back().substr(5);
  }
  // The last refusal is shown with the name that was tried last, which need not be the one the
  // caller asked for.
  EXPECT_EQ(relay.toCaller(), Lines{"NOTICE * :*** " + refused + " Held"});
  EXPECT_TRUE(relay.toServer().empty());
}

struct Refusal {
  std::string reply;  // the server's answer to "nick abcdefghijkl"
  Lines caller;       // what the caller gets
};

TEST(NicknameAgreement, EveryRefusalOfANickChangeShowsItsReasonAndGivesThePreviousNameBack) {
  // A 433 without text brings the caller's previous name back without a word.
  const std::string back = ":irc.test 433 joe abcdefghijkl :";
  const std::vector<Refusal> refusals{
      {":irc.test 433 joe abcdefghijkl :Nickname is already in use",
       {":irc.test 433 joe abcdefghijkl :Nickname is already in use"}},
      {":irc.test 432 joe abcdefghijkl :Erroneous Nickname",
       {":irc.test NOTICE joe :Nickname abcdefghijkl refused: Erroneous Nickname", back}},
      {":irc.test 436 joe abcdefghijkl :Nickname collision",
       {":irc.test NOTICE joe :Nickname abcdefghijkl refused: Nickname collision", back}},
      {":irc.test 437 joe abcdefghijkl :Nick/channel is temporarily unavailable",
       {":irc.test NOTICE joe :Nickname abcdefghijkl refused: Nick/channel is temporarily "
        "unavailable",
        back}},
      {":irc.test 438 joe abcdefghijkl :Nick change too fast. Please wait 20 seconds.",
       {":irc.test NOTICE joe :Nickname abcdefghijkl refused: Nick change too fast. Please wait "
        "20 seconds.",
        back}},
  };
  for (const Refusal& r : refusals) {
    Relay relay;
    relay.registerAs("joe", "joe");
    // The twelve letters go out uncut: it is left to the server to shorten or refuse a name.
    EXPECT_EQ(relay.caller("nick abcdefghijkl").toServer(), Lines{"nick abcdefghijkl"});
    EXPECT_EQ(relay.server(r.reply).toCaller(), r.caller) << r.reply;
    // The caller is joe again, as the server never stopped knowing it.
    EXPECT_EQ(relay.server(":joe!joe@h JOIN #pc").toCaller(), Lines{":joe JOIN #pc"});
    // The first refusal has already settled the change. A second 433 has no request to answer, so
    // it arrives as plain text; passed on as a 433 it could make the caller change its name again.
    EXPECT_EQ(relay.server(":irc.test 433 joe bob :In use").toCaller(),
              Lines{"NOTICE * :*** bob: In use"})
        << "a refusal nobody asked for changes no nickname";
    EXPECT_EQ(relay.server(":joe!joe@h PART #pc").toCaller(), Lines{":joe PART #pc"});
  }
}

// The caller registered as "alice" while the name was held back, so the
// server knows it as "alice1"; then another user takes "alice".
TEST(NicknameAgreement, AnotherHolderOfTheCallersChosenNameIsShownUnderTheServersName) {
  Relay relay;
  relay.caller("user joe 1 1 Joe Smith");
  relay.caller("nick alice");
  relay.server(":irc.test 437 * alice :Nick/channel is temporarily unavailable");
  // The welcome names "alice1", and from here on the caller is "alice" on its own side and
  // "alice1" on the server's.
  relay.server(":irc.test 001 alice1 :Welcome alice1!joe@h");
  // The two names are swapped in both directions: the caller's "alice1" means the other user and
  // goes out as "alice", while its "alice" means itself and goes out as "alice1". Without the swap
  // two users would share one name on the caller's screen. The swap holds inside lists such as
  // "#c,alice1,bob" too. When the other user becomes "carol" the new name is shown as it is, and
  // on returning to "alice" that user is "alice1" again.
  expectCrossings(
      relay,
      {
          {true, ":alice1!joe@h JOIN #c", {":alice JOIN #c"}},
          {true, ":alice!a@h JOIN #c", {":alice1 JOIN #c"}},
          {true, ":irc.test 353 alice1 = #c :@alice1 alice", {"NAMREPLY = #c :@alice alice1"}},
          {true, ":alice!a@h PRIVMSG #c :I am alice", {":alice1 PRIVMSG #c :I am alice"}},
          {true, ":alice!a@h PRIVMSG alice1 :psst", {":alice1 PRIVMSG alice :psst"}},
          {false, "privmsg alice1 hello you", {"PRIVMSG alice :hello you"}},
          {false, "privmsg alice note to self", {"PRIVMSG alice1 :note to self"}},
          {false, "privmsg #c,alice1,bob hi all", {"PRIVMSG #c,alice,bob :hi all"}},
          {false, "whois alice1", {"whois alice"}},
          {true,
           ":irc.test 311 alice1 alice ~a h * :The Other",
           {":irc.test 311 alice alice1 ~a h * :The Other"}},
          {false, "mode #c +o alice1", {"mode #c +o alice"}},
          {false, "kick #c alice1 go", {"KICK #c alice :go"}},
          {false, "invite alice1 #d", {"invite alice #d"}},
          {true, ":alice!a@h MODE #c +v alice1", {":alice1 MODE #c +v alice"}},
          {true, ":bob!b@h KICK #c alice :out", {":bob KICK #c alice1 :out"}},
          {true, ":alice!a@h PART #c", {":alice1 PART #c"}},
          {true, ":alice!a@h NICK :carol", {":alice1 NICK carol"}},
          {true, ":carol!a@h NICK :alice", {":carol NICK alice1"}},
          {true, ":alice!a@h QUIT :bye", {":alice1 QUIT :bye"}},
          {true, ":oper!o@h KILL alice :gone", {":oper KILL alice1 :gone"}},
          {true, ":bob!b@h KICK #c alice1 :you", {":bob KICK #c alice :you", ":alice PART #c"}},
          {true,
           ":alice1!joe@h QUIT :Ping timeout",
           {"*** Signed off: Ping timeout", ":alice QUIT :Ping timeout"}},
      });
}

// The whole node between a caller and a scripted server that renames the
// caller, after which another user takes the caller's name.
TEST(NicknameAgreement, AfterTheServerRenamesTheCallerANewHolderOfItsNameIsAnotherUser) {
  NodeSettings settings;
  settings.terminal.hosts["irc"] = HostAddress{"127.0.0.1", "16667"};
  testing::ScriptedCall call(settings);
  call.connectToHost();
  call.type("user joe 1 1 Joe\rnick alice\r");
  call.hostSends(":srv 001 alice :Welcome\r\n:alice!joe@h JOIN :#c\r\n");
  // Both sides are emptied here, so the steps start without the echo, the welcome and the
  // registration lines.
  call.heard();
  call.hostGot();
  struct Step {
    std::string server;  // or, when empty, the caller types
    std::string typed;
    std::string heard;  // by the caller, or by the server
  };
  // The forced rename is told as a notice and not as a NICK, so the caller still thinks it is
  // "alice". When another user takes that name, it is shown as "Guest123", the name the server
  // gave the caller. The KICK at the end hits the caller itself and so brings a PART along.
  const std::vector<Step> steps{
      {":alice!joe@h NICK :Guest123", "",
       ":srv NOTICE alice :The server changed your nickname: others see you as Guest123\r\n"},
      {":alice!x@h JOIN :#c", "", ":Guest123 JOIN #c\r\n"},
      {":alice!x@h PRIVMSG #c :I am alice now", "", ":Guest123 PRIVMSG #c :I am alice now\r\n"},
      {":alice!x@h PRIVMSG Guest123 :boo", "", ":Guest123 PRIVMSG alice :boo\r\n"},
      {"", "privmsg Guest123 who are you", "PRIVMSG alice :who are you\r\n"},
      {"", "whois Guest123", "whois alice\r\n"},
      {":alice!x@h KICK #c bob :bye", "", ":Guest123 KICK #c bob :bye\r\n"},
      {":alice!x@h PART #c", "", ":Guest123 PART #c\r\n"},
      {":alice!x@h QUIT :gone", "", ":Guest123 QUIT :gone\r\n"},
      {":bob!b@h KICK #c Guest123 :you", "", ":bob KICK #c alice :you\r\n:alice PART #c\r\n"},
  };
  for (const Step& step : steps) {
    // An empty server line marks a step typed by the caller, which is checked at the host;
    // otherwise the line comes from the host and is checked at the caller.
    if (step.server.empty()) {
      call.type(step.typed + "\r");
      EXPECT_EQ(call.hostGot(), step.heard) << step.typed;
      // Throws away the echo of the typed line, which would otherwise be in front of what the next
      // server line brings.
      call.heard();
    } else {
      call.hostSends(step.server + "\r\n");
      EXPECT_EQ(call.heard(), step.heard) << step.server;
    }
  }
}

TEST(NicknameAgreement, AChangeTheServerCutIsMappedAndAChangeItForcedIsAnnounced) {
  Relay relay;
  relay.registerAs("joe", "joe");
  relay.caller("nick abcdefghijkl");
  // "abcdefghi" is the first nine letters of the twelve asked for, so this counts as the answer to
  // the request. The caller is told that it got the full name, and a notice gives the shorter one
  // that others see.
  EXPECT_EQ(relay.server(":joe!joe@h NICK :abcdefghi").toCaller(),
            (Lines{":joe NICK abcdefghijkl",
                   ":irc.test NOTICE abcdefghijkl :Others see you as abcdefghi"}));
  // While "zed" is waiting, a rename to "Guest4712" is not a cut form of it and must not settle
  // the request; the 433 for "zed" that follows still finds it open and passes as a refusal. The
  // later "joe" is answered with exactly that name, so the mapping ends and the JOIN passes with
  // its sender's name unchanged.
  expectCrossings(
      relay,
      {
          {true, ":abcdefghi!joe@h JOIN #pc", {":abcdefghijkl JOIN #pc"}},
          {false, "whois abcdefghijkl", {"whois abcdefghi"}},
          // The server renames the user itself: the caller keeps its name.
          {true,
           ":abcdefghi!joe@h NICK :Guest4711",
           {":irc.test NOTICE abcdefghijkl :The server changed your nickname: others see you as "
            "Guest4711"}},
          {true, ":Guest4711!joe@h PRIVMSG #pc :hi", {":abcdefghijkl PRIVMSG #pc :hi"}},
          {false, "mode abcdefghijkl +i", {"mode Guest4711 +i"}},
          // A rename of the server's own while a change waits is no answer to it.
          {false, "nick zed", {"nick zed"}},
          {true,
           ":Guest4711!joe@h NICK :Guest4712",
           {":irc.test NOTICE abcdefghijkl :The server changed your nickname: others see you as "
            "Guest4712"}},
          {true, ":irc.test 433 Guest4712 zed :In use", {":irc.test 433 abcdefghijkl zed :In use"}},
          {true,
           ":Guest4712!joe@h NICK :Guest4711",
           {":irc.test NOTICE abcdefghijkl :The server "
            "changed your nickname: others see you as "
            "Guest4711"}},
          // Back to the name both agree on: nothing is rewritten any more.
          {false, "nick joe", {"nick joe"}},
          {true, ":Guest4711!joe@h NICK :joe", {":abcdefghijkl NICK joe"}},
          {true, ":joe!joe@h JOIN #x", {":joe JOIN #x"}},
      });
}

TEST(NicknameAgreement, AChangeTheServerIgnoresAsItsOwnNameTakesEffectAtOnce) {
  Relay relay;
  relay.registerAs("marmaladex", "marmalade");
  // NICKLEN=9 tells the node where this server cuts a name, which it needs to foresee the outcome
  // of the change below.
  relay.server(":irc.test 005 marmalade NICKLEN=9 CHANTYPES=# :are supported by this server");
  // Cut to nine this is the name the server has: it will not answer.
  relay.caller("nick marmaladey");
  EXPECT_EQ(relay.toServer(), Lines{"nick marmaladey"});
  // "marmaladey" cut to nine is "marmalade", the name already held, so no NICK would come back.
  // The node sends the request on and confirms the change itself; otherwise the caller would wait
  // and keep its old name.
  EXPECT_EQ(relay.toCaller(), Lines{":marmaladex NICK marmaladey"});
  EXPECT_EQ(relay.server(":marmalade!joe@h JOIN #pc").toCaller(), Lines{":marmaladey JOIN #pc"});
  EXPECT_EQ(relay.server(":bob!b@h KICK #pc marmalade :out").toCaller(),
            (Lines{":bob KICK #pc marmaladey :out", ":marmaladey PART #pc"}));
}

TEST(NicknameReplacement, ValidCharactersCutToNineThenADigitInTheNinthPlace) {
  struct Case {
    std::string wanted;
    int attempt;
    std::optional<std::string> replacement;
  };
  // Attempt 0 only cleans and cuts, and attempts 1 to 9 add their digit: over the last letter when
  // the name fills nine places, behind it when there is room, as in "joe3". Attempt 10 gives
  // nothing, which ends the search. A digit or hyphen may not come first, so "9lives!" becomes
  // "lives", but the hyphen in "a-1" stays. An empty name falls back to "guest".
  const std::vector<Case> cases{
      {"marmaladex", 0, "marmalade"},
      {"marmaladex", 1, "marmalad1"},
      {"marmaladex", 9, "marmalad9"},
      {"marmaladex", 10, std::nullopt},
      {"joe", 0, "joe"},
      {"joe", 3, "joe3"},
      {"9lives!", 0, "lives"},
      {"-[x]_", 0, "[x]_"},
      {"", 0, "guest"},
      {"a-1", 0, "a-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(replacementNickname(c.wanted, c.attempt), c.replacement)
        << c.wanted << " attempt " << c.attempt;
  }
}

TEST(EndReason, TheServersReasonForEndingTheSessionIsALineOfItsOwn) {
  Relay relay;
  relay.registerAs("marmaladex", "marmalade");
  // The check is on whose name the line carries. A KILL of "marmalade" is the caller's own end and
  // becomes one line with the reason; its QUIT gives the reason first and then the usual QUIT
  // under the caller's name. The same lines about bob pass as ordinary traffic. ERROR goes through
  // as it is, with the server's form of the name inside its text.
  expectCrossings(
      relay,
      {
          {true, ":oper!o@h KILL marmalade :Bad behaviour", {"*** Killed by oper: Bad behaviour"}},
          {true,
           ":marmalade!joe@h QUIT :Ping timeout: 20 seconds",
           {"*** Signed off: Ping timeout: 20 seconds",
            ":marmaladex QUIT :Ping timeout: 20 seconds"}},
          {true, ":bob!b@h QUIT :Ping timeout", {":bob QUIT :Ping timeout"}},
          {true, ":oper!o@h KILL bob :Bad behaviour", {":oper KILL bob :Bad behaviour"}},
          {true,
           "ERROR :Closing Link: marmalade[127.0.0.1] (Ping timeout)",
           {"ERROR :Closing Link: marmalade[127.0.0.1] (Ping timeout)"}},
      });
}

}  // namespace
}  // namespace yarnwick::node
