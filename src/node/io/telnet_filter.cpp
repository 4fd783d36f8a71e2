/*
 * Separates telnet commands from a caller's data and escapes data on its way back. fromCaller()
 * runs each byte through a state machine and passes completed option requests to negotiate(),
 * which appends its answers to the caller's reply string. The state lives in members, so a command
 * split between two calls is picked up where it stopped; each caller's stream therefore needs its
 * own filter.
 */
#include "node/io/telnet_filter.h"

namespace yarnwick::node {
namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kDont = 254;
constexpr unsigned char kDo = 253;
constexpr unsigned char kWont = 252;
constexpr unsigned char kWill = 251;
constexpr unsigned char kSb = 250;  // subnegotiation begins
constexpr unsigned char kSe = 240;  // and ends
constexpr unsigned char kEcho = 1;
constexpr unsigned char kSuppressGoAhead = 3;

std::string command(unsigned char verb, unsigned char option) {
  return {static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

}  // namespace

std::string TelnetFilter::greeting() {
  // Entered as agreed before the caller answers, so that its DO for either option is taken as
  // consent and draws no second WILL.
  mine_ = {kEcho, kSuppressGoAhead};
  askedSuppressGoAhead_ = true;
  return command(kWill, kEcho) + command(kWill, kSuppressGoAhead) + command(kDo, kSuppressGoAhead);
}

// Answers only what changes a state, so two sides never answer each other
// for ever.
void TelnetFilter::negotiate(unsigned char verb, unsigned char option, std::string& replies) {
  const bool offered = option == kEcho || option == kSuppressGoAhead;
  switch (verb) {
    case kDo:
      // insert() succeeds only for an option not yet agreed: after the greeting DO 1 gets no
      // reply, but after DONT 1 has removed it, a new DO 1 gets WILL 1.
      if (offered && mine_.insert(option).second) replies += command(kWill, option);
      if (!offered) replies += command(kWont, option);
      return;
    case kDont:
      if (mine_.erase(option) > 0) replies += command(kWont, option);
      return;
    case kWill:
      if (option != kSuppressGoAhead) {
        replies += command(kDont, option);
      } else if (!askedSuppressGoAhead_) {
        askedSuppressGoAhead_ = true;
        replies += command(kDo, option);
      }
      return;
    default:  // WONT: nothing was asked of the caller that it must answer
      return;
  }
}

std::string TelnetFilter::fromCaller(std::string_view bytes, std::string& replies) {
  std::string data;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Command;
          continue;
        }
        // The CR itself has already been passed on, so "a\r\nb" gives "a\rb"; an LF with no CR
        // before it stays.
        if ((b == 0 || b == '\n') && afterCr_) {
          afterCr_ = false;
          continue;
        }
        afterCr_ = b == '\r';
        data += c;
        continue;
      case State::Command:
        state_ = State::Data;
        if (b == kIac) {
          data += c;  // a doubled IAC is the byte itself
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::Option;
        } else if (b == kSb) {
          state_ = State::Sub;
        }
        continue;  // any other command (NOP, AYT, break) carries no data
      case State::Option:
        state_ = State::Data;
        negotiate(verb_, b, replies);
        continue;
      case State::Sub:
        if (b == kIac) state_ = State::SubCommand;
        continue;
      case State::SubCommand:
        // Only IAC SE (255 240) ends the subnegotiation; a doubled IAC inside it goes back to
        // skipping.
        state_ = b == kSe ? State::Data : State::Sub;
        continue;
    }
  }
  return data;
}

// Needs no state, as each 255 becomes two whatever surrounds it, so output may be split anywhere.
std::string TelnetFilter::toCaller(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    out += c;
    if (static_cast<unsigned char>(c) == kIac) out += c;
  }
  return out;
}

}  // namespace yarnwick::node
