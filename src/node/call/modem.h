#pragma once
// A Hayes-style modem at the node's end of the line: AT commands in command
// mode, answered with result codes in words or numbers; once a call is up,
// every byte goes through to the terminal server until the escape (three
// S2 characters inside their S12 guard time) returns to command mode.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "node/call/modem_results.h"
#include "node/common/node_clock.h"

namespace yarnwick::node {

class ModemSink {
 public:
  virtual ~ModemSink() = default;
  virtual void toCaller(std::string_view bytes) = 0;
  virtual void callStarted() = 0;  // CONNECT has been sent
  virtual void callHungUp() = 0;   // the caller hung up with ATH or ATZ
  virtual void callResumed() = 0;  // back on line after ATO
  virtual void dataFromCaller(std::string_view bytes) = 0;
  virtual int lineSpeed() = 0;
};

struct ModemSettings {
  bool busyNextCall = false;      // the next dial answers BUSY
  bool noAnswerNextCall = false;  // the next dial is not answered
  bool answered = false;          // the caller's own modem has connected
  bool sevenBit = true;           // 7E1 framing: the line carries seven bits of each byte
};

class Modem {
 public:
  static constexpr std::size_t kCommandLimit = 80;
  static constexpr std::size_t kRegisters = 28;

  enum class State { Command, Dialling, Online, Escaped };

  explicit Modem(ModemSettings settings) : settings_(settings) { reset(); }

  void receive(std::string_view bytes, Millis now, ModemSink& sink);
  void tick(Millis now, ModemSink& sink);
  std::optional<Millis> nextDeadline() const;
  // The caller's own modem has answered: straight to the terminal server.
  void answer(Millis now, ModemSink& sink);
  // The node ends the call: the caller hears NO CARRIER.
  void endCall(ModemSink& sink);
  // The node drops the line whatever the modem was doing: NO CARRIER.
  void dropCarrier(ModemSink& sink);
  // The caller's side dropped the line: ready for the next call.
  void lineDropped();
  State state() const { return state_; }

 private:
  enum class Outcome { Ok, Error, Answered };
  struct Cursor {
    std::string_view text;
    std::size_t at = 0;
  };

  void reset();
  Millis guardTime() const;
  void receiveCommandByte(char c, ModemSink& sink);
  void receiveOnlineByte(char c, Millis now, std::string& run);
  void execute(const std::string& line, ModemSink& sink);
  Outcome runCommand(char command, Cursor& rest, ModemSink& sink);
  Outcome runAmpersand(Cursor& rest, ModemSink& sink);
  Outcome runRegister(Cursor& rest, ModemSink& sink);
  Outcome dial(std::string_view number, ModemSink& sink);
  Outcome information(int which, ModemSink& sink);
  std::string profile() const;
  // Back to command mode; a call held there after the escape is hung up.
  void backToCommandMode(ModemSink& sink);
  void goOnline(ModemSink& sink);
  void result(ModemResult code, ModemSink& sink);
  // A byte as the line delivers it.
  char carried(char byte) const;

  ModemSettings settings_;
  State state_ = State::Command;
  bool echo_ = true;
  ResultReporting reporting_;
  std::array<int, kRegisters> registers_{};
  std::size_t selected_ = 0;  // the register "?" and "=" act on
  std::string command_;
  std::string lastCommand_;
  std::string held_;  // escape characters not yet passed on
  Millis lastOnlineByte_ = 0;
  Millis now_ = 0;
  std::optional<Millis> escapeAt_;
  std::optional<Millis> giveUpAt_;  // an unanswered dial ends here
  ModemResult giveUpWith_ = ModemResult::NoCarrier;
};

}  // namespace yarnwick::node
