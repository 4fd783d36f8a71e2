// The gateway's login stage before the caller's registration: PASS and the
// SASL PLAIN dialogue of IRCv3 capability negotiation, with the caller's
// lines held until it is over and no secret ever sent to the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/call/node_core.h"
#include "node/gateway/gateway.h"

namespace yarnwick::node {
namespace {

using Lines = std::vector<std::string>;

// Drives a Gateway through its login stage with no sockets and no real clock. LoginCall opens the
// server connection at time 0, then feeds it one line or one stretch of time per call and returns
// what that step alone sent to each side, so the tests compare whole outputs. The dialogue is
// stateful and must be played in order: the CAP listing, the ACK, the "+" prompt, then a closing
// numeric. Whatever way the login ends, the held registration must go out in that same step, after
// any CAP END. One test runs the whole NodeCore instead, to check which moment the time limit
// counts from.
LoginSettings saslLogin(const std::string& account, const std::string& secret) {
  LoginSettings login;
  login.saslAccount = account;
  login.saslSecret = secret;
  return login;
}

// A gateway whose server connection has just opened, with everything it
// said to either side, step by step and in all.
class LoginCall {
 public:
  explicit LoginCall(const LoginSettings& login) : gateway_(login) {
    for (const std::string& secret : {login.saslSecret, login.passSecret}) {
      // An empty secret must stay out of the list: find("") matches at position 0 of every line,
      // so expectNoSecretToCaller would fail on all it looks at.
      if (!secret.empty()) secrets_.push_back(secret);
    }
    // Opened at 0, the starting value of now_, so a deadline counted from the opening equals the
    // limit itself. This runs in the body because take() needs heardInAll_ to be constructed.
    opened_ = take([&](GatewayOutput& o) { gateway_.serverOpened(0, o); });
  }

  GatewayOutput server(std::string_view line) {
    return take([&](GatewayOutput& o) { gateway_.fromServer(line, now_, o); });
  }
  GatewayOutput caller(std::string_view line) {
    return take([&](GatewayOutput& o) { gateway_.fromCaller(line, now_, o); });
  }
  GatewayOutput wait(Millis ms) {
    // Only wait() moves the clock; server() and caller() act at the time already reached. Waits
    // add up, so kAnswerLimit - 1 followed by 1 lands exactly on the limit.
    now_ += ms;
    return take([&](GatewayOutput& o) { gateway_.due(now_, o); });
  }
  // The caller's registration, held while the login lasts.
  void callerRegisters() {
    // Empty output is the check that the lines are held, so call this only while a login is under
    // way.
    EXPECT_EQ(caller("user joe 1 1 Joe Smith").toServer, Lines{});
    EXPECT_EQ(caller("nick joe").toServer, Lines{});
  }
  const GatewayOutput& opened() const { return opened_; }
  Gateway& gateway() { return gateway_; }

  // Nothing the caller heard holds a secret, plain or encoded.
  void expectNoSecretToCaller() const {
    for (const std::string& line : heardInAll_) {
      for (const std::string& secret : secrets_) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
      }
      // The encoded credentials travel in AUTHENTICATE lines, so the word itself is looked for
      // rather than any base64 text.
      EXPECT_EQ(line.find("AUTHENTICATE"), std::string::npos) << line;
    }
  }

 private:
  template <typename Step>
  GatewayOutput take(Step step) {
    // A fresh output for each step keeps earlier lines out of its result, while heardInAll_
    // gathers the caller's side across all steps for the secret check.
    GatewayOutput out;
    step(out);
    heardInAll_.insert(heardInAll_.end(), out.toCaller.begin(), out.toCaller.end());
    return out;
  }

  Gateway gateway_;
  Lines secrets_;
  GatewayOutput opened_;
  Lines heardInAll_;
  Millis now_ = 0;
};

// What callerRegisters() turns into at the server, in the order typed: USER is rewritten with "0
// *" and a colon before the real name, NICK passes as it was.
const Lines kRegistration{"USER joe 0 * :Joe Smith", "nick joe"};

Lines followedByRegistration(Lines lines) {
  lines.insert(lines.end(), kRegistration.begin(), kRegistration.end());
  return lines;
}

TEST(ServerLogin, SaslPlainThenTheHeldRegistration) {
  LoginCall call(saslLogin("joe", "hunter2"));
  EXPECT_EQ(call.opened().toServer, Lines{"CAP LS 302"});
  call.callerRegisters();

  EXPECT_EQ(call.server(":srv NOTICE * :*** Looking up your hostname...").toCaller,
            Lines{":srv NOTICE * :*** Looking up your hostname..."})
      << "lines outside the login go on to the caller";
  EXPECT_EQ(call.server(":srv CAP * LS * :multi-prefix account-notify").toServer, Lines{})
      << "a listing in several lines is read to its end";
  // PLAIN is picked from the two mechanisms because an account and secret are set; the request
  // waits for this line, the first without the "*" that marks a listing to be continued.
  EXPECT_EQ(call.server(":srv CAP * LS :sasl=PLAIN,EXTERNAL away-notify").toServer,
            Lines{"CAP REQ :sasl"});
  EXPECT_EQ(call.server(":srv CAP * ACK :sasl").toServer, Lines{"AUTHENTICATE PLAIN"});
  // "joe\0joe\0hunter2"
  EXPECT_EQ(call.server("AUTHENTICATE +").toServer, Lines{"AUTHENTICATE am9lAGpvZQBodW50ZXIy"});
  const GatewayOutput loggedIn =
      call.server(":srv 900 * joe!joe@127.0.0.1 joe :You are now logged in as joe");
  EXPECT_EQ(loggedIn.toCaller, Lines{"NOTICE AUTH :*** You are now logged in as joe"});
  // The 903 ends the login, not the 900 before it: had the 900 released the registration, it would
  // be missing from this output.
  EXPECT_EQ(call.server(":srv 903 * :SASL authentication successful").toServer,
            followedByRegistration({"CAP END"}));
  EXPECT_EQ(call.caller("join #pc").toServer, Lines{"join #pc"}) << "nothing held any more";
  EXPECT_EQ(call.server(":srv 001 joe :Welcome").toCaller, Lines{"NOTICE * :*** Welcome"});
  call.expectNoSecretToCaller();
}

// `told` is the reason alone, which the test puts after its common lead. `sentAtTheEnd` leaves out
// the registration, which followedByRegistration() adds.
struct FailedLogin {
  std::string what;
  Lines dialogue;      // the server's lines after CAP LS
  std::string told;    // to the caller
  Lines sentAtTheEnd;  // to the server with the last line of the dialogue
};

TEST(ServerLogin, AFailedLoginIsToldAndRegistrationGoesOn) {
  const std::string lead = "NOTICE AUTH :*** SASL login as joe failed: ";
  const std::vector<FailedLogin> cases{
      {"wrong password",
       {":srv CAP * LS :sasl", ":srv CAP * ACK :sasl", "AUTHENTICATE +",
        ":srv 904 * :SASL authentication failed"},
       "SASL authentication failed",
       {"CAP END"}},
      {"no sasl offered",
       {":srv CAP * LS :multi-prefix"},
       "the server offers no SASL",
       {"CAP END"}},
      {"no PLAIN",
       {":srv CAP * LS :sasl=EXTERNAL"},
       "the server offers no SASL PLAIN",
       {"CAP END"}},
      {"refused",
       {":srv CAP * LS :sasl", ":srv CAP * NAK :sasl"},
       "the server refused SASL",
       {"CAP END"}},
      // An old server that knows no CAP is not sent CAP END either.
      {"no CAP", {":srv 421 * CAP :Unknown command"}, "the server offers no SASL", {}},
      {"aborted",
       {":srv CAP * LS :sasl", ":srv CAP * ACK :sasl", ":srv 906 * :SASL authentication aborted"},
       "SASL authentication aborted",
       {"CAP END"}},
  };
  for (const FailedLogin& c : cases) {
    SCOPED_TRACE(c.what);
    LoginCall call(saslLogin("joe", "hunter2"));
    call.callerRegisters();
    GatewayOutput last;
    // Each output replaces the one before, so the exact checks below apply to the line that ends
    // the login; the secret check still covers the whole dialogue.
    for (const std::string& line : c.dialogue) last = call.server(line);
    EXPECT_EQ(last.toCaller, Lines{lead + c.told});
    EXPECT_EQ(last.toServer, followedByRegistration(c.sentAtTheEnd));
    // A deadline left standing would let a finished login fail a second time.
    EXPECT_TRUE(call.gateway().nextDeadline() == std::nullopt);
    call.expectNoSecretToCaller();
  }
}

TEST(ServerLogin, ExternalLeavesTheIdentityToTheCertificate) {
  LoginSettings external;
  external.saslExternal = true;
  LoginCall call(external);
  EXPECT_EQ(call.opened().toServer, Lines{"CAP LS 302"});
  call.callerRegisters();
  EXPECT_EQ(call.server(":srv CAP * LS :sasl=PLAIN,EXTERNAL").toServer, Lines{"CAP REQ :sasl"});
  EXPECT_EQ(call.server(":srv CAP * ACK :sasl").toServer, Lines{"AUTHENTICATE EXTERNAL"});
  // The "+" sent back is an empty response: it names no identity, so the server takes it from the
  // client certificate.
  EXPECT_EQ(call.server("AUTHENTICATE +").toServer, Lines{"AUTHENTICATE +"});
  EXPECT_EQ(call.server(":srv 903 * :SASL authentication successful").toServer,
            followedByRegistration({"CAP END"}));

  // With no account set the notice drops its "as joe", and as this caller has typed nothing, CAP
  // END goes alone.
  LoginCall plainOnly(external);
  const GatewayOutput refused = plainOnly.server(":srv CAP * LS :sasl=PLAIN");
  EXPECT_EQ(refused.toCaller,
            Lines{"NOTICE AUTH :*** SASL login failed: the server offers no SASL EXTERNAL"});
  EXPECT_EQ(refused.toServer, Lines{"CAP END"});
}

TEST(ServerLogin, AServerThatNeverAnswersIsGivenUpOn) {
  LoginCall call(saslLogin("joe", "hunter2"));
  call.callerRegisters();
  EXPECT_EQ(call.gateway().nextDeadline(), ServerLogin::kAnswerLimit);
  EXPECT_EQ(call.wait(ServerLogin::kAnswerLimit - 1).toServer, Lines{});
  // This reaches the limit exactly, so the deadline is inclusive: one millisecond earlier nothing
  // happened.
  const GatewayOutput late = call.wait(1);
  EXPECT_EQ(late.toCaller,
            Lines{"NOTICE AUTH :*** SASL login as joe failed: no answer from the server"});
  // Silence does not show that the server lacks CAP, so CAP END is still sent, unlike after a 421.
  EXPECT_EQ(late.toServer, followedByRegistration({"CAP END"}));
}

// The whole node: the connection opens long after the caller last typed,
// and the server's time to answer counts from the opening.
TEST(ServerLogin, TheTimeToAnswerCountsFromTheOpening) {
  NodeSettings settings;
  HostAddress irc{"127.0.0.1", "16667"};
  irc.login = saslLogin("joe", "hunter2");
  settings.terminal.hosts["irc"] = irc;
  const TextCodec codec(LineCharset::Ascii);
  NodeCore core(settings, codec, [] { return 2400; });
  NodeOutput out;
  // Dialling and choosing the host both happen at 1000, the opening at 61000. A limit counted from
  // the last typing would be a minute too early.
  core.fromCaller("ATDT5551234\rtelnetirc 6667\r", 1000, out);
  ASSERT_TRUE(out.openServer);
  core.serverOpened(61000, out);
  EXPECT_EQ(core.nextDeadline(), 61000 + ServerLogin::kAnswerLimit);
}

// The caller's lines are held, so an answer left to the caller would not reach the server in time;
// the node answers by itself.
TEST(ServerLogin, APingIsAnsweredWhileTheRegistrationIsHeld) {
  LoginCall call(saslLogin("joe", "hunter2"));
  call.callerRegisters();
  EXPECT_EQ(call.server("PING :12345").toServer, Lines{"PONG :12345"});
  EXPECT_EQ(call.caller("PONG irc").toServer, Lines{}) << "the node has answered already";
}

TEST(ServerLogin, TheServerPasswordGoesFirst) {
  LoginSettings passOnly;
  passOnly.serverPassword = true;
  passOnly.passSecret = "s3cret word";
  LoginCall plain(passOnly);
  // The colon makes the password the last parameter, so its space stays part of it.
  EXPECT_EQ(plain.opened().toServer, Lines{"PASS :s3cret word"});
  EXPECT_EQ(plain.caller("nick joe").toServer, Lines{"nick joe"}) << "nothing to wait for";

  LoginSettings both = saslLogin("joe", "hunter2");
  both.serverPassword = true;
  both.passSecret = "s3cret";
  LoginCall call(both);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(call.opened().toServer, (Lines{"PASS :s3cret", "CAP LS 302"}));
  call.expectNoSecretToCaller();
}

TEST(ServerLogin, LongCredentialsGoInPiecesOfFourHundred) {
  struct Case {
    std::size_t secretLength;
    std::vector<std::size_t> pieces;  // lengths of the AUTHENTICATE arguments
  };
  // "a\0a\0" and the secret: 4 + n bytes, encoded in 4 characters for every 3.
  const std::vector<Case> cases{
      {296, {400, 1}},       // 300 bytes: exactly 400 characters, then "+"
      {297, {400, 4}},       // one byte more
      {596, {400, 400, 1}},  // 600 bytes: 800 characters
      {5, {12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secretLength);
    // The account "a" stands twice in the message, each with a zero byte after it, which gives the
    // 4 bytes added to the secret's length. With 297 that makes 301 bytes, 101 groups of three,
    // 404 characters: pieces of 400 and 4.
    LoginCall call(saslLogin("a", std::string(c.secretLength, 'x')));
    call.server(":srv CAP * LS :sasl");
    call.server(":srv CAP * ACK :sasl");
    const Lines sent = call.server("AUTHENTICATE +").toServer;
    std::vector<std::size_t> lengths;
    for (const std::string& line : sent) {
      // Fatal, because the subtraction below would wrap around on a line shorter than the 13
      // characters of "AUTHENTICATE ".
      ASSERT_EQ(line.rfind("AUTHENTICATE ", 0), 0u) << line;
      lengths.push_back(line.size() - 13);
    }
    EXPECT_EQ(lengths, c.pieces);
    // A last piece of exactly 400 would look as if more followed, so a lone "+" closes it. Base64
    // comes in fours, so a piece of length 1 can only be that "+".
    EXPECT_EQ(sent.back() == "AUTHENTICATE +", c.pieces.back() == 1) << sent.back();
  }
}

// With default settings nothing is sent at the opening and both directions pass straight through,
// even a CAP line that would otherwise start the dialogue.
TEST(ServerLogin, AHostWithoutLoginHoldsNothing) {
  LoginCall call(LoginSettings{});
  EXPECT_EQ(call.opened().toServer, Lines{});
  EXPECT_EQ(call.caller("nick joe").toServer, Lines{"nick joe"});
  EXPECT_EQ(call.server(":srv CAP * LS :sasl").toCaller, Lines{":srv CAP * LS :sasl"})
      << "without a login the node takes no CAP line for itself";
}

}  // namespace
}  // namespace yarnwick::node
