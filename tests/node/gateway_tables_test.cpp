// The gateway as two tables of lines in and lines out, one per direction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/gateway/client_line_translator.h"
#include "node/gateway/gateway.h"

namespace yarnwick::node {
namespace {

using Lines = std::vector<std::string>;

// A gateway whose server has welcomed the caller as "me"; what the caller
// gets of each line after that.
class Welcomed {
 public:
  // The welcome has to come first: the expectations below rest on the gateway knowing the caller
  // as "me" and the server as irc.test from it. Its own output, a notice with the welcome text, is
  // thrown away here, so it does not turn up in a test's first result.
  Welcomed() { server(":irc.test 001 me :Welcome to the network"); }
  // A fresh GatewayOutput for each call keeps the results apart: empty when the gateway drops the
  // line, two entries when it adds one of its own, as after a kick of the caller.
  Lines server(std::string_view line) {
    GatewayOutput out;
    gateway_.fromServer(line, 0, out);
    return out.toCaller;
  }
  // The result is what comes back to the caller, not what would go on to the server, so a test
  // that sends a line just to change the gateway's state may ignore it.
  Lines caller(std::string_view line) {
    GatewayOutput out;
    gateway_.fromCaller(line, 0, out);
    return out.toCaller;
  }

 private:
  // One gateway serves the object's whole life, because a translation can depend on earlier lines:
  // the nickname in force, the server's name, and whether a list has had its heading.
  Gateway gateway_;
};

// Both lines are written without their line ending, and the comparison is exact, blanks and letter
// case included.
struct ClientCase {
  std::string caller;
  std::string server;
};

// The command's letter case decides what a typed colon means. In "PRIVMSG #pc :x" the capitals
// mark today's form and the line stays as it is; in "Privmsg #pc :x" the colon is part of the
// text, so a second one goes before it and the server gets "::x". Capitals without a colon, as in
// "PRIVMSG #pc x y", still gain one. USER differs: a colon typed before the real name is taken as
// the marker even after a small "user".
TEST(ClientLineTranslation, EveryLineDoesWhatTheCallerMeansOnTodaysServers) {
  // One blank separates the target from the text and the rest belong to the text: of the four
  // blanks after "privmsg #pc", three remain behind the colon. A command with no text, such as
  // "quit" or "away ", gets neither a colon nor capitals, so the rows for bare forms expect the
  // very same bytes.
  const std::vector<ClientCase> cases{
      // Free text goes behind a colon, every blank of it kept.
      {"privmsg #pc hello there world", "PRIVMSG #pc :hello there world"},
      {"privmsg bob hi there  ", "PRIVMSG bob :hi there  "},
      {"privmsg #pc    ", "PRIVMSG #pc :   "},
      {"privmsg #pc :-)", "PRIVMSG #pc ::-)"},
      {"privmsg #pc  two blanks", "PRIVMSG #pc : two blanks"},
      {"away gone to lunch", "AWAY :gone to lunch"},
      {"topic #pc new topic", "TOPIC #pc :new topic"},
      {"wallops hi there", "WALLOPS :hi there"},
      {"kick #pc bob reason words", "KICK #pc bob :reason words"},
      {"quit gone home", "QUIT :gone home"},
      {"PART #pc see you all later", "PART #pc :see you all later"},
      {"privmsg #pc :)", "PRIVMSG #pc ::)"},
      // Typed through /quote in today's form: as typed.
      {"PRIVMSG #pc :x", "PRIVMSG #pc :x"},
      {"TOPIC #pc :new", "TOPIC #pc :new"},
      {"PART #pc :bye now", "PART #pc :bye now"},
      {"KICK #pc bob :out", "KICK #pc bob :out"},
      {"PRIVMSG #pc x y", "PRIVMSG #pc :x y"},
      {"Privmsg #pc :x", "PRIVMSG #pc ::x"},
      {"notice bob see you", "NOTICE bob :see you"},
      // Registration with the real name whole.
      {"user joe 1 1 Joe Smith", "USER joe 0 * :Joe Smith"},
      {"user joe 1 1 Joe", "USER joe 0 * :Joe"},
      {"user tom x y :Tom Terminal", "USER tom 0 * :Tom Terminal"},
      {"user tom x y ::-)", "USER tom 0 * ::-)"},
      // Bare forms pass unchanged.
      {"away ", "away "},
      {"topic #pc", "topic #pc"},
      {"kick #pc bob", "kick #pc bob"},
      {"user joe", "user joe"},
      {"quit", "quit"},
      // Lines whose words today's servers read alike pass unchanged.
      {"JOIN #pc", "JOIN #pc"},
      {"JOIN ", "JOIN "},
      {"PART #pc", "PART #pc"},
      {"nick joe", "nick joe"},
      {"who #pc", "who #pc"},
      {"who bob*", "who bob*"},
      {"names #pc", "names #pc"},
      {"list", "list"},
      {"lusers", "lusers"},
      {"time ", "time "},
      {"whois bob", "whois bob"},
      {"whowas bob", "whowas bob"},
      {"mode #pc +o bob", "mode #pc +o bob"},
      {"invite bob #pc", "invite bob #pc"},
      {"PONG irc.example.net", "PONG irc.example.net"},
  };
  for (const ClientCase& c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the message
    // names the row that failed.
    EXPECT_EQ(translateClientLine(c.caller), c.server) << "caller sent: " << c.caller;
  }
}

// The caller's side is a list because one server line may become none, one or two lines; {} says
// that the line must be dropped.
struct ServerCase {
  std::string server;
  std::vector<std::string> caller;
};

// Some rows depend on each other's numbers. 482 goes out as 481 and 442 as 441, so a 481 or 441
// that comes in has to leave as a notice, or the caller would take it for the other error. The
// dates expect 1700000000 as Tue Nov 14 22:13:20 2023, which is UTC; formatting in local time
// would make these rows depend on the machine's time zone.
TEST(ServerLineTranslation, EveryLineReachesTheCallerInItsEarlyForm) {
  // Several literals are split after an escape, as in "\x01" "ACTION", because a hex escape takes
  // in every hex digit that follows, and A and C are such digits. Joining the pieces would change
  // the bytes. "\x01VERSION" needs no split, V being no hex digit. Near misses are paired on
  // purpose: ACTIONS is not ACTION, and in a 352 reply "007A" is dropped after the hop count while
  // "2Pac" stays as part of the name. The list is not const, since a generated row is added below.
  std::vector<ServerCase> cases{
      // User events: the prefix cut to the nickname, words without colons.
      {":bob!~bob@127.0.0.1 JOIN :#pc", {":bob JOIN #pc"}},
      {":bob!~bob@127.0.0.1 JOIN #pc bob :Bob Jones", {":bob JOIN #pc"}},
      {":bob!~bob@127.0.0.1 PART #pc :", {":bob PART #pc"}},
      {":bob!bob@127.0.0.1 PART :#pc", {":bob PART #pc"}},
      {":bob!bob@h PART #pc :off to bed", {":bob PART #pc"}},
      {":bob!bob@h NICK :robert", {":bob NICK robert"}},
      {":bob!bob@h QUIT :gone", {":bob QUIT :gone"}},
      {":bob!bob@h QUIT gone", {":bob QUIT :gone"}},
      {":bob!bob@h TOPIC #pc :new topic", {":bob TOPIC #pc :new topic"}},
      {":bob!bob@h TOPIC #pc word", {":bob TOPIC #pc :word"}},
      {":bob!bob@h INVITE me :#pc", {":bob INVITE me #pc"}},
      {":bob!bob@h MODE #pc +o :ann", {":bob MODE #pc +o ann"}},
      {":me!me@h MODE me :+i", {":me MODE me +i"}},
      {":bob!bob@h PRIVMSG #pc :hello there", {":bob PRIVMSG #pc :hello there"}},
      {":bob!bob@h PRIVMSG #pc hello", {":bob PRIVMSG #pc :hello"}},
      {":bob!bob@h NOTICE me :see you", {":bob NOTICE me :see you"}},
      // CTCP: an ACTION made readable, every other request dropped.
      {":bob!bob@h PRIVMSG #pc :\x01"
       "ACTION waves\x01",
       {":bob PRIVMSG #pc :* waves"}},
      {":bob!bob@h PRIVMSG me :\x01VERSION\x01", {}},
      {":bob!bob@h PRIVMSG me :\x01"
       "ACTIONS\x01",
       {}},
      {":bob!bob@h NOTICE me :\x01VERSION x 1.0\x01", {}},
      // Colours and styles removed.
      {":bob!bob@h PRIVMSG #pc :\x02"
       "bold\x02 \x03"
       "04,12red\x03 \x1Fu\x0F, 5",
       {":bob PRIVMSG #pc :bold red u, 5"}},
      // The server's PING without prefix, so that the caller answers it.
      {"PING :irc.test", {"PING :irc.test"}},
      {":irc.test PING :tok", {"PING :tok"}},
      // Replies reshaped.
      {":irc.test 353 me = #pc :@me bob", {"NAMREPLY = #pc :@me bob"}},
      {":irc.test 353 me @ #hush :me", {"NAMREPLY * #hush :me"}},
      {":irc.test 352 me #pc ~bob 127.0.0.1 irc.test bob H@ :0 Bob Smith",
       {"WHOREPLY #pc ~bob 127.0.0.1 irc.test bob H@ :Bob Smith"}},
      {":irc.test 352 me #pc b h irc.test bob H :0 007A Bob Tester",
       {"WHOREPLY #pc b h irc.test bob H :Bob Tester"}},
      {":irc.test 352 me #pc b h irc.test bob H :0 2Pac Shakur",
       {"WHOREPLY #pc b h irc.test bob H :2Pac Shakur"}},
      {":irc.test 312 me bob hub2 :Some server", {":irc.test 312 me hub2 :Some server"}},
      {":irc.test 317 me bob 42 1700000000 :seconds idle, signon time",
       {":irc.test 317 me bob 42 :seconds idle, signon time"}},
      {":irc.test 324 me #pc :+nt", {":irc.test 324 me #pc +nt"}},
      {":irc.test 324 me #pc +lk 10 key", {":irc.test 324 me #pc +lk 10 key"}},
      {":me!~me@127.0.0.1 341 me bob :#pc", {":irc.test 341 me bob #pc"}},
      {":irc.test 332 me #pc word", {":irc.test 332 me #pc :word"}},
      {":irc.test 301 me bob lunch", {":irc.test 301 me bob :lunch"}},
      {":irc.test 311 me bob bu pc7 * Bob", {":irc.test 311 me bob bu pc7 * :Bob"}},
      // Numbers whose meaning changed.
      {":irc.test 482 me #pc :You're not channel operator",
       {":irc.test 481 me #pc :You're not channel operator"}},
      {":irc.test 442 me #pc :You're not on that channel",
       {":irc.test 441 me #pc :You're not on that channel"}},
      {":irc.test 476 me #x :Bad Channel Mask", {":irc.test 403 me #x :Bad Channel Mask"}},
      {":irc.test 481 me :Permission Denied- You're not an IRC operator",
       {":irc.test NOTICE me :Permission Denied- You're not an IRC operator"}},
      {":irc.test 441 me bob #pc :They aren't on that channel",
       {":irc.test NOTICE me :bob #pc They aren't on that channel"}},
      // A kick of the caller frees its channel; one of someone else does not.
      {":bob!bob@h KICK #pc me :go away", {":bob KICK #pc me :go away", ":me PART #pc"}},
      {":bob!bob@h KICK #pc ME :go away", {":bob KICK #pc ME :go away", ":me PART #pc"}},
      {":bob!bob@h KICK #pc ann :bye", {":bob KICK #pc ann :bye"}},
      // Replies the caller has no handler for: a notice without sender, or
      // nothing when only a program reads them.
      {":irc.test 001 me :Welcome to the Net me!me@h",
       {"NOTICE * :*** Welcome to the Net me!me@h"}},
      {":irc.test 002 me :Your host is irc.test", {"NOTICE * :*** Your host is irc.test"}},
      {":irc.test 004 me irc.test 1.0 iow biklmnost", {}},
      {":irc.test 005 me CHANTYPES=# :are supported", {}},
      {":irc.test 251 me :There are 2 users", {"NOTICE * :*** There are 2 users"}},
      {":irc.test 252 me 1 :operator(s) online", {"NOTICE * :*** 1 operator(s) online"}},
      {":irc.test 265 me 2 3 :Current local users: 2, max: 3",
       {"NOTICE * :*** Current local users: 2, max: 3"}},
      {":irc.test 375 me :- irc.test Message of the Day -",
       {"NOTICE * :- irc.test Message of the Day -"}},
      {":irc.test 372 me :-   two  blanks", {"NOTICE * :-   two  blanks"}},
      {":irc.test 376 me :End of MOTD command", {"NOTICE * :*** End of MOTD command"}},
      {":irc.test 422 me :MOTD File is missing", {"NOTICE * :*** MOTD File is missing"}},
      {":irc.test 305 me :You are no longer marked as being away",
       {"NOTICE * :*** You are no longer marked as being away"}},
      {":irc.test 221 me +i", {"NOTICE * :*** Your user mode is +i"}},
      {":irc.test 318 me bob :End of /WHOIS list.", {"NOTICE * :*** End of /WHOIS list."}},
      {":irc.test 319 me bob :@#pc #x", {"NOTICE * :*** bob is on channels @#pc #x"}},
      {":irc.test 329 me #pc 1700000000",
       {"NOTICE * :*** Channel #pc was created Tue Nov 14 22:13:20 2023"}},
      {":irc.test 333 me #pc bob!b@h 1700000000",
       {"NOTICE * :*** Topic set by bob on Tue Nov 14 22:13:20 2023"}},
      {":irc.test 333 me #pc bob 1700000000",
       {"NOTICE * :*** Topic set by bob on Tue Nov 14 22:13:20 2023"}},
      {":irc.test 367 me #pc *!*@h bob 1700000000", {"NOTICE * :*** #pc bans *!*@h"}},
      {":irc.test 368 me #pc :End of Channel Ban List", {"NOTICE * :*** End of Channel Ban List"}},
      {":irc.test 396 me cloak.h :is now your displayed host",
       {"NOTICE * :*** cloak.h is now your displayed host"}},
      {":irc.test 461 me PART :Not enough parameters",
       {"NOTICE * :*** PART: Not enough parameters"}},
      {":irc.test 472 me x :is unknown mode char to me",
       {"NOTICE * :*** x is unknown mode char to me"}},
      {":irc.test 999 me", {}},
      // Everything else passes unchanged.
      {"ERROR :Closing link: (me@127.0.0.1) [Quit: bye]",
       {"ERROR :Closing link: (me@127.0.0.1) [Quit: bye]"}},
      {":irc.test NOTICE * :*** Looking up your hostname...",
       {":irc.test NOTICE * :*** Looking up your hostname..."}},
      {":bob!bob@h CAP * LS :multi-prefix", {":bob CAP * LS :multi-prefix"}},
  };
  // However many words a line has, all of them arrive.
  std::string words;
  // Gives " w0" to " w119", each with its leading blank, so the text can be joined straight onto
  // "+b".
  for (int i = 0; i < 120; ++i) words += " w" + std::to_string(i);
  // With #pc and +b the line has 122 parameters, far beyond the 15 of the IRC standard, so a
  // parser with a fixed number of places would lose or merge words here.
  cases.push_back({":bob!bob@h MODE #pc +b" + words, {":bob MODE #pc +b" + words}});
  for (const ServerCase& c : cases) {
    // A new gateway for each row keeps state from leaking: a list line or a nickname change in one
    // row cannot alter what the next one gives.
    Welcomed gateway;
    EXPECT_EQ(gateway.server(c.server), c.caller) << "server sent: " << c.server;
  }
}

// The gateway has to remember whether the present list has its heading. It adds one before the
// first 322 if no 321 came, does not double one the server sent, and starts afresh after 323, so
// the last case expects a second heading for its second list.
TEST(ServerLineTranslation, AListGetsItsHeadingWhetherOrNotTheServerSendsOne) {
  const std::string heading = ":irc.test 321 me Channel :Users Name";
  // Unlike ServerCase, a case here is a whole conversation: the caller's lines are the joined
  // output of all the server's lines.
  struct Case {
    std::vector<std::string> server;
    std::vector<std::string> caller;
  };
  // The topics also show how far the leading bracket group is cut: "[+nt] [x]" loses just the
  // first group, "[not modes] x" loses its group although it holds no modes, and "[+nt" stays
  // whole because the bracket is not closed.
  const std::vector<Case> cases{
      {{":irc.test 322 me #pc 5 :[+nt] chat here", ":irc.test 322 me #x 1 :[+nt] ",
        ":irc.test 322 me #y 5 chat", ":irc.test 323 me :End of /LIST"},
       {heading, ":irc.test 322 me #pc 5 :chat here", ":irc.test 322 me #x 1 :",
        ":irc.test 322 me #y 5 :chat", ":irc.test 323 me :End of /LIST"}},
      // ircd-hybrid gives a channel without a topic its modes alone.
      {{":irc.test 322 me #pc 2 :[+nt]", ":irc.test 322 me #q 1 :[+nt] [x]",
        ":irc.test 322 me #r 1 :[not modes] x", ":irc.test 322 me #s 1 :[+nt",
        ":irc.test 323 me :End"},
       {heading, ":irc.test 322 me #pc 2 :", ":irc.test 322 me #q 1 :[x]",
        ":irc.test 322 me #r 1 :x", ":irc.test 322 me #s 1 :[+nt", ":irc.test 323 me :End"}},
      {{":irc.test 321 me Channel :Users Name", ":irc.test 322 me #pc 5 :hi",
        ":irc.test 323 me :End", ":irc.test 322 me #pc 5 :again"},
       {heading, ":irc.test 322 me #pc 5 :hi", ":irc.test 323 me :End", heading,
        ":irc.test 322 me #pc 5 :again"}},
  };
  for (const Case& c : cases) {
    // Made once per case, not per line, or the heading would be added before each 322.
    Welcomed gateway;
    // The output is flattened, so the order of lines is checked but not which server line brought
    // each of them.
    std::vector<std::string> heard;
    for (const std::string& line : c.server) {
      for (std::string& l : gateway.server(line)) heard.push_back(l);
    }
    EXPECT_EQ(heard, c.caller) << ::testing::PrintToString(c.server);
  }
}

TEST(ServerLineTranslation, FollowsTheCallersNicknameForItsKick) {
  Welcomed gateway;
  // Asks for the new name as a caller would; the server's NICK line on the next step then confirms
  // it.
  gateway.caller("nick newme");
  EXPECT_EQ(gateway.server(":me!me@h NICK :newme"), Lines{":me NICK newme"});
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  EXPECT_EQ(gateway.server(":bob!b@h KICK #pc newme :out"),
            (Lines{":bob KICK #pc newme :out", ":newme PART #pc"}));
  // The old name now belongs to somebody else as far as the gateway is concerned, so no PART is
  // added for it.
  EXPECT_EQ(gateway.server(":bob!b@h KICK #pc me :out"), Lines{":bob KICK #pc me :out"});
}

// Uses a bare Gateway, since Welcomed would already have sent a reply from irc.test. After such a
// reply the same kind of line gets the server's name as its prefix, as the 341 row in the table
// above shows; before one there is no name to put there, and the mask is cut to ":me".
TEST(ServerLineTranslation, NumericsFromAUserMaskBeforeAnyReplyKeepOnlyTheNickname) {
  Gateway gateway;
  GatewayOutput out;
  gateway.fromServer(":me!~me@h 341 me bob #pc", 0, out);
  EXPECT_EQ(out.toCaller, Lines{":me 341 me bob #pc"});
}

}  // namespace
}  // namespace yarnwick::node
