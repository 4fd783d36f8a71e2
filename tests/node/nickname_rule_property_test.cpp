// The nickname rule against random sessions: a small server world (the
// caller, other users taking and dropping names, the caller's chosen name
// among them, the server renaming the caller, refusals asked for and not)
// drives the gateway, and every line the caller gets is checked against
// what the client, reading it, would believe.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/ascii_text.h"
#include "node/gateway/gateway.h"

namespace yarnwick::node {
namespace {

using Lines = std::vector<std::string>;

// Names the world's users pick from: the caller's chosen name and the
// names the node would make of it are among them.
const std::vector<std::string> kNames{"alice", "alice1", "alice2", "bob",
                                      "carol", "Guest1", "Guest2", "ALICE"};

struct Split {
  std::string sender;  // without its colon
  std::string command;
  std::vector<std::string> words;  // the parameters before the free text
};

Split split(const std::string& line) {
  Split s;
  std::size_t at = 0;
  if (!line.empty() && line[0] == ':') {
    at = line.find(' ');
    s.sender = line.substr(1, at - 1);
    ++at;
  }
  const std::string rest = line.substr(std::min(at, line.size()));
  std::size_t from = 0;
  bool first = true;
  while (from < rest.size()) {
    if (rest[from] == ':') break;
    const std::size_t end = std::min(rest.find(' ', from), rest.size());
    const std::string word = rest.substr(from, end - from);
    if (first) {
      s.command = word;
    } else {
      s.words.push_back(word);
    }
    first = false;
    from = end + 1;
  }
  return s;
}

class Session {
 public:
  explicit Session(unsigned seed) : random_(seed) {}

  void run(int events) {
    registerCaller();
    for (int n = 0; n < events && !::testing::Test::HasFailure(); ++n) step();
  }

 private:
  // The server's name for the caller; its users; the client's belief.
  std::string server_;
  std::set<std::string> others_;                  // upper-cased
  std::map<std::string, std::string> otherName_;  // upper-cased -> as written
  std::string believed_;
  std::string previous_;
  // How the caller has seen each other user: the caller's name -> the
  // server's.
  std::map<std::string, std::string> seen_;
  std::mt19937 random_;
  GatewayOutput out_;
  std::string event_;  // what the server world did, for the failure message

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool held(const std::string& name) const {
    return others_.count(upperCase(name)) > 0 || isSameName(name, server_);
  }
  std::string freeName() {
    for (int tries = 0; tries < 20; ++tries) {
      const std::string& name =
          kNames[static_cast<std::size_t>(pick(static_cast<int>(kNames.size())))];
      if (!held(name)) return name;
    }
    return {};
  }
  std::string anOther() {
    if (others_.empty()) return {};
    auto it = others_.begin();
    std::advance(it, pick(static_cast<int>(others_.size())));
    return otherName_[*it];
  }
  void addOther(const std::string& name) {
    others_.insert(upperCase(name));
    otherName_[upperCase(name)] = name;
  }
  void dropOther(const std::string& name) { others_.erase(upperCase(name)); }

  Lines fromServer(const std::string& line) {
    event_ = "server: " + line;
    out_ = GatewayOutput();
    gateway_.fromServer(line, 0, out_);
    return out_.toCaller;
  }
  Lines fromCaller(const std::string& line) {
    event_ = "caller: " + line;
    out_ = GatewayOutput();
    gateway_.fromCaller(line, 0, out_);
    return out_.toCaller;
  }
  // The client's own reading of a line: only a 433 changes its name.
  void clientReads(const Lines& lines) {
    for (const std::string& line : lines) {
      const Split s = split(line);
      if (s.command == "433") believed_ = previous_;
      // Rule 4: "already in use" only for a 433 of the server's with that text.
      if (s.command == "433" && line.back() != ':') {
        EXPECT_TRUE(event_.find(" 433 ") != std::string::npos) << event_ << " gave " << line;
      }
    }
  }

  void registerCaller() {
    if (pick(2) == 0) addOther("alice");
    if (pick(2) == 0) addOther("alice1");
    addOther("bob");
    fromCaller("user joe 1 1 Joe Smith");
    believed_ = "alice";
    fromCaller("nick alice");
    std::string tried = "alice";
    for (int round = 0; round < 12; ++round) {
      if (!held(tried)) {
        server_ = tried;
        clientReads(fromServer(":srv 001 " + tried + " :Welcome"));
        return;
      }
      const bool inUse = pick(2) == 0;
      const Lines got = fromServer(inUse ? ":srv 433 * " + tried + " :Nickname is already in use"
                                         : ":srv 437 * " + tried + " :Nick is unavailable");
      clientReads(got);
      if (!out_.toServer.empty()) {
        tried = out_.toServer.back().substr(5);  // "NICK alice1"
      } else {
        // The user picks another, as the client's user would.
        previous_ = believed_;
        believed_ = tried = "carol" + std::to_string(round);
        fromCaller("nick " + tried);
      }
    }
    FAIL() << "never registered";
  }

  // Rule 1: a line from or about another user never carries the name the
  // client believes is its own.
  void expectNotTheCallers(const std::string& name, const std::string& line) {
    EXPECT_FALSE(isSameName(name, believed_))
        << event_ << " reached the caller as " << line << " (caller is " << believed_ << ")";
  }

  void step() {
    const std::string other = anOther();
    switch (pick(12)) {
      case 0:
        return otherEvent(other, ":" + other + "!u@h PRIVMSG #c :hello from " + other);
      case 1:
        return otherEvent(other, ":" + other + "!u@h PRIVMSG " + server_ + " :psst");
      case 2:
        return otherEvent(other, ":" + other + "!u@h PART #c :bye");
      case 3:
        return otherEvent(other, ":" + other + "!u@h JOIN :#c");
      case 4:
        return kick(other);
      case 5:
        return otherQuits(other);
      case 6:
        return otherRenames(other);
      case 7:
        return newcomer();
      case 8:
        return callerChangesNickname();
      case 9:
        return serverRenamesCaller();
      case 10:
        return callerAddresses();
      case 11:
        return unaskedRefusal();
    }
  }

  void otherEvent(const std::string& other, const std::string& line) {
    if (other.empty()) return;
    for (const std::string& got : fromServer(line)) {
      const Split s = split(got);
      expectNotTheCallers(s.sender, got);
      seen_[s.sender] = other;
      if (s.command == "PRIVMSG" && line.find(" PRIVMSG #") == std::string::npos) {
        ASSERT_FALSE(s.words.empty()) << got;
        EXPECT_TRUE(isSameName(s.words[0], believed_))
            << "a private message not to the caller: " << got;
      }
    }
  }

  void kick(const std::string& other) {
    if (other.empty()) return;
    const bool ofCaller = pick(2) == 0;
    const std::string target = ofCaller ? server_ : anOther();
    const Lines got = fromServer(":" + other + "!u@h KICK #c " + target + " :out");
    ASSERT_FALSE(got.empty());
    const Split kickLine = split(got[0]);
    expectNotTheCallers(kickLine.sender, got[0]);
    ASSERT_GE(kickLine.words.size(), 2U) << got[0];
    const bool parts = got.size() == 2 && split(got[1]).command == "PART";
    // Rule 3: only a kick of the caller frees its channel.
    EXPECT_EQ(isSameName(kickLine.words[1], believed_), ofCaller) << event_ << " gave " << got[0];
    EXPECT_EQ(parts, ofCaller) << event_;
    if (parts) {
      EXPECT_EQ(split(got[1]).sender, believed_) << got[1];
    }
  }

  void otherQuits(const std::string& other) {
    if (other.empty()) return;
    const Lines got = fromServer(":" + other + "!u@h QUIT :gone");
    ASSERT_EQ(got.size(), 1U) << "no end of the caller's session: "
                              << ::testing::PrintToString(got);
    expectNotTheCallers(split(got[0]).sender, got[0]);
    dropOther(other);
  }

  void otherRenames(const std::string& other) {
    const std::string to = freeName();
    if (other.empty() || to.empty()) return;
    const Lines got = fromServer(":" + other + "!u@h NICK :" + to);
    ASSERT_EQ(got.size(), 1U);
    const Split s = split(got[0]);
    expectNotTheCallers(s.sender, got[0]);
    ASSERT_EQ(s.words.size(), 1U) << got[0];
    expectNotTheCallers(s.words[0], got[0]);
    dropOther(other);
    addOther(to);
    seen_.erase(s.sender);
    seen_[s.words[0]] = to;
  }

  void newcomer() {
    // The name the client believes is its own is the one worth taking.
    const std::string name = pick(2) == 0 && !held(believed_) ? believed_ : freeName();
    if (name.empty()) return;
    addOther(name);
    otherEvent(name, ":" + name + "!u@h JOIN :#c");
  }

  void callerChangesNickname() {
    const int kind = pick(3);
    const std::string wanted = kind == 0 ? "9bad" : kind == 1 ? anOther() : freeName();
    if (wanted.empty()) return;
    previous_ = believed_;
    believed_ = wanted;
    clientReads(fromCaller("nick " + wanted));
    if (!out_.toServer.empty() && out_.toServer[0] != "nick " + wanted) {
      FAIL() << "the nick line was changed: " << out_.toServer[0];
    }
    if (kind == 0) {
      const Lines got = fromServer(":srv 432 " + server_ + " 9bad :Erroneous nickname");
      clientReads(got);
      EXPECT_EQ(got.size(), 2U) << ::testing::PrintToString(got);
      EXPECT_NE(got[0].find("Erroneous nickname"), std::string::npos) << got[0];
    } else if (held(wanted) && !isSameName(wanted, server_)) {
      clientReads(
          fromServer(":srv 433 " + server_ + " " + wanted + " :Nickname is already in use"));
    } else if (wanted != server_) {
      const std::string old = std::exchange(server_, wanted);
      const Lines got = fromServer(":" + old + "!u@h NICK :" + wanted);
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(split(got[0]).words, std::vector<std::string>{believed_}) << got[0];
      seen_.clear();  // the names of others may read differently now
    }
    ownLineCheck();
  }

  void serverRenamesCaller() {
    const std::string to = freeName();
    if (to.empty()) return;
    const std::string old = std::exchange(server_, to);
    for (const std::string& got : fromServer(":" + old + "!u@h NICK :" + to)) {
      EXPECT_NE(split(got).command, "NICK") << "the caller keeps its name: " << got;
    }
    seen_.clear();
    ownLineCheck();
  }

  // The caller's own events read under the name it believes it has.
  void ownLineCheck() {
    const Lines got = fromServer(":" + server_ + "!u@h JOIN :#own");
    ASSERT_EQ(got.size(), 1U);
    EXPECT_EQ(split(got[0]).sender, believed_) << event_ << " gave " << got[0];
    fromServer(":" + server_ + "!u@h PART #own");
  }

  // Rule 2: a name the caller has seen for another user reaches that user.
  void callerAddresses() {
    if (seen_.empty()) return;
    auto it = seen_.begin();
    std::advance(it, pick(static_cast<int>(seen_.size())));
    const auto [shown, real] = *it;
    if (!held(real) || isSameName(real, server_)) return;
    // The server takes a name in any case of its letters.
    for (const std::string& typed : {"privmsg " + shown + " hello", "whois " + shown}) {
      fromCaller(typed);
      ASSERT_EQ(out_.toServer.size(), 1U);
      const Split sent = split(out_.toServer[0]);
      ASSERT_FALSE(sent.words.empty()) << out_.toServer[0];
      EXPECT_TRUE(isSameName(sent.words[0], real))
          << "the caller wrote " << typed << " for " << real << ": " << out_.toServer[0];
    }
  }

  // Rule 4: a 433 nobody asked for changes nothing.
  void unaskedRefusal() {
    const std::string before = believed_;
    clientReads(fromServer(":srv 433 " + server_ + " bob :Nickname is already in use"));
    EXPECT_EQ(believed_, before) << "a 433 nobody asked for reached the caller";
  }

  Gateway gateway_;
};

TEST(NicknameRule, HoldsThroughRandomSessions) {
  for (unsigned seed = 1; seed <= 300 && !::testing::Test::HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Session(seed).run(80);
  }
}

}  // namespace
}  // namespace yarnwick::node
