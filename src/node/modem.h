#pragma once
// A Hayes-style modem at the node's end of the line: AT commands in command
// mode, answered with verbal result codes; once a call is up, every byte
// goes through to the terminal server until "+++" with its guard time
// returns to command mode.
#include <optional>
#include <string>
#include <string_view>

#include "node/node_clock.h"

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
  bool noAnswerNextCall = false;  // the next dial answers nothing at all
  bool sevenBit = true;           // 7E1 framing: the line carries seven bits of each byte
};

class Modem {
 public:
  static constexpr Millis kGuardTime = 1000;
  static constexpr std::size_t kCommandLimit = 80;

  enum class State { kCommand, kDialling, kOnline, kEscaped };

  explicit Modem(ModemSettings settings) : settings_(settings) {}

  void receive(std::string_view bytes, Millis now, ModemSink& sink);
  void tick(Millis now, ModemSink& sink);
  std::optional<Millis> nextDeadline() const { return escapeAt_; }
  // The node ends the call: the caller hears NO CARRIER.
  void endCall(ModemSink& sink);
  // The caller's side dropped the line: ready for the next call.
  void lineDropped();
  State state() const { return state_; }

 private:
  void receiveCommandByte(char c, ModemSink& sink);
  void receiveOnlineByte(char c, Millis now, std::string& run);
  void execute(const std::string& line, ModemSink& sink);
  // Runs the commands behind "AT"; false when a command gave the final result.
  bool runCommands(std::string_view commands, ModemSink& sink);
  void dial(ModemSink& sink);
  // Back to command mode; a call held there after "+++" is hung up.
  void backToCommandMode(ModemSink& sink);
  void result(std::string_view text, ModemSink& sink);
  // A byte as the line delivers it.
  char carried(char byte) const;

  ModemSettings settings_;
  State state_ = State::kCommand;
  bool echo_ = true;
  std::string command_;
  std::string lastCommand_;
  std::string held_;  // escape characters not yet passed on
  Millis lastOnlineByte_ = 0;
  Millis now_ = 0;
  std::optional<Millis> escapeAt_;
};

}  // namespace yarnwick::node
