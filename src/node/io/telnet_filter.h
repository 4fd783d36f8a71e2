#pragma once
// Telnet as a caller's terminal program or WiFi modem speaks it: option
// negotiation is answered and taken out of the bytes, the node offers to
// echo and to go without go-ahead (character at a time), and IAC bytes in
// the data are doubled on the way out.
#include <set>
#include <string>
#include <string_view>

namespace yarnwick::node {

class TelnetFilter {
 public:
  // What the node says first: it echoes and suppresses go-ahead.
  std::string greeting();
  // The caller's data without the telnet commands; answers to its
  // negotiation are added to `replies`.
  std::string fromCaller(std::string_view bytes, std::string& replies);
  static std::string toCaller(std::string_view bytes);

 private:
  enum class State { Data, Command, Option, Sub, SubCommand };
  void negotiate(unsigned char verb, unsigned char option, std::string& replies);

  State state_ = State::Data;
  unsigned char verb_ = 0;
  bool afterCr_ = false;          // CR NUL and CR LF stand for a plain CR
  std::set<unsigned char> mine_;  // options the node has agreed to do
  bool askedSuppressGoAhead_ = false;
};

}  // namespace yarnwick::node
