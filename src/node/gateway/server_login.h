#pragma once
// The login stage of a server connection, before the caller's registration
// goes through: the server password (PASS) and SASL (PLAIN with the
// account's password, or EXTERNAL with the node's certificate) through IRCv3
// capability negotiation. Only "sasl" is ever requested, so every later
// line keeps the forms the caller knows. The caller's lines are held until
// the stage is over; a failed login is told to the caller as a notice and
// registration goes on without it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "node/common/host_table.h"
#include "node/common/node_clock.h"

namespace yarnwick::node {

struct GatewayOutput;
struct IrcMessage;

class ServerLogin {
 public:
  // A server that never finishes the dialogue is given up on.
  static constexpr Millis kAnswerLimit = 20000;
  // AUTHENTICATE carries at most this much of the encoded credentials.
  static constexpr std::size_t kChunk = 400;

  explicit ServerLogin(LoginSettings settings = {})
      : settings_(std::move(settings)),
        stage_(settings_.needed() ? Stage::NotStarted : Stage::Done) {}

  void start(Millis now, GatewayOutput& out);
  bool done() const { return stage_ == Stage::Done; }
  // Sends the caller's line on, or holds it while the stage lasts.
  void passCallerLine(std::string line, GatewayOutput& out);
  // True when the line belonged to the login stage and is not for the caller.
  bool takeServerLine(const IrcMessage& m, GatewayOutput& out);
  void due(Millis now, GatewayOutput& out);
  std::optional<Millis> nextDeadline() const;

 private:
  // A login with nothing to send is over before it starts.
  enum class Stage { NotStarted, Listing, Requesting, Mechanism, Credentials, Done };

  void listed(const std::string& capabilities, GatewayOutput& out);
  const char* mechanism() const;
  void sendCredentials(GatewayOutput& out);
  void finish(GatewayOutput& out);
  void fail(std::string_view reason, GatewayOutput& out);
  void tellCaller(std::string_view text, GatewayOutput& out) const;

  LoginSettings settings_;
  Stage stage_;
  bool serverKnowsCap_ = true;
  Millis deadline_ = 0;
  std::string listed_;  // capabilities of a listing in several lines
  std::vector<std::string> held_;
};

}  // namespace yarnwick::node
