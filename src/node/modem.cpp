/*
 * Bytes from the caller run through four states: command mode collects and runs AT lines, dialling
 * lasts until a key or a dropped line ends it, online passes data on, and escaped is command mode
 * with the call kept. receive brings the bytes and tick the passing of time, both on one clock,
 * because the escape is judged by the gaps between bytes. tick has to be called once nextDeadline
 * is reached, or held '+' signs wait for the next byte. Answers and data leave through the
 * ModemSink passed in, which is not kept.
 */
#include "node/modem.h"

#include <utility>

#include "base/ascii_text.h"

namespace yarnwick::node {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kBackspace = 8;
constexpr char kDelete = 127;

std::size_t skipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && isDigit(text[at])) ++at;
  return at;
}

bool startsWithAt(std::string_view line) {
  return line.size() >= 2 && upperLetter(line[0]) == 'A' && upperLetter(line[1]) == 'T';
}

}  // namespace

void Modem::result(std::string_view text, ModemSink& sink) {
  sink.toCaller("\r\n" + std::string(text) + "\r\n");
}

char Modem::carried(char byte) const {
  // With 7E1 the top bit is parity: 'T' arrives as 0xD4 and is masked to 0x54, without which "AT"
  // would not be recognised.
  return settings_.sevenBit ? static_cast<char>(byte & 0x7F) : byte;
}

void Modem::receive(std::string_view bytes, Millis now, ModemSink& sink) {
  // dial is reached through a command line and gets no time of its own, so it reads this.
  now_ = now;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char c = carried(bytes[at]);
    if (state_ == State::kOnline) {
      // Pass the whole run of online bytes at once; the escape watch sees each.
      std::string run;
      while (at < bytes.size() && state_ == State::kOnline) {
        const char b = carried(bytes[at++]);
        receiveOnlineByte(b, now, run);
      }
      if (!run.empty()) sink.dataFromCaller(run);
      continue;
    }
    ++at;
    if (state_ == State::kDialling) {
      // Any key aborts a call that is not being answered.
      state_ = State::kCommand;
      result("NO CARRIER", sink);
      continue;
    }
    receiveCommandByte(c, sink);
  }
}

// A '+' that may begin or continue the escape is held back; the IRC line
// never sees the escape itself.
void Modem::receiveOnlineByte(char c, Millis now, std::string& run) {
  const bool quietBefore = now - lastOnlineByte_ >= kGuardTime;
  lastOnlineByte_ = now;
  if (c == '+' &&
      ((held_.empty() && quietBefore) || (!held_.empty() && held_.size() < 3 && !quietBefore))) {
    held_ += c;
    // Each held '+' moves the deadline: signs at 6000, 6200 and 6400 make the escape due at 7400,
    // if nothing follows.
    escapeAt_ = now + kGuardTime;
    return;
  }
  // Held signs go out ahead of this byte, in the order sent. A fourth '+' lands here too, so
  // "++++" passes as text.
  run += std::exchange(held_, std::string());
  run += c;
  escapeAt_.reset();
}

void Modem::tick(Millis now, ModemSink& sink) {
  if (!escapeAt_ || now < *escapeAt_ || state_ != State::kOnline) return;
  escapeAt_.reset();
  if (held_.size() < 3) {  // too few: they were text after all
    sink.dataFromCaller(std::exchange(held_, std::string()));
    return;
  }
  held_.clear();
  state_ = State::kEscaped;
  result("OK", sink);
}

void Modem::receiveCommandByte(char c, ModemSink& sink) {
  // A caller ending lines with CR LF would otherwise start its next command with the LF, and "AT"
  // would not be found.
  if (c == kLf) return;
  if (echo_) sink.toCaller(std::string(1, c));
  if (c == kCr) {
    const std::string line = command_;
    command_.clear();
    execute(line, sink);
    return;
  }
  if (c == kBackspace || c == kDelete) {
    if (!command_.empty()) command_.pop_back();
    return;
  }
  if (command_.size() < kCommandLimit) command_ += c;
  if (command_.size() == 2 && upperLetter(command_[0]) == 'A' && command_[1] == '/') {
    command_.clear();
    execute(lastCommand_, sink);
  }
}

void Modem::execute(const std::string& line, ModemSink& sink) {
  if (!startsWithAt(line)) return;  // not meant for the modem
  lastCommand_ = line;
  if (runCommands(std::string_view(line).substr(2), sink)) result("OK", sink);
}

bool Modem::runCommands(std::string_view commands, ModemSink& sink) {
  bool answered = false;
  std::size_t at = 0;
  while (at < commands.size()) {
    const char c = upperLetter(commands[at++]);
    switch (c) {
      case 'D':
        dial(sink);
        return false;
      case 'E':
        // Looked at before the digits are skipped: "E0" turns echo off, "E" and "E1" turn it on.
        echo_ = at >= commands.size() || commands[at] != '0';
        at = skipDigits(commands, at);
        break;
      case 'H':
        backToCommandMode(sink);
        at = skipDigits(commands, at);
        result("NO CARRIER", sink);
        // Commands behind H still run; only the closing OK is left out.
        answered = true;
        break;
      case 'Z':
        backToCommandMode(sink);
        echo_ = true;
        at = skipDigits(commands, at);
        break;
      case 'A':  // no call is ringing
        result("NO CARRIER", sink);
        return false;
      case 'O':
        if (state_ != State::kEscaped) {
          result("NO CARRIER", sink);
          return false;
        }
        state_ = State::kOnline;
        result("CONNECT " + std::to_string(sink.lineSpeed()), sink);
        sink.callResumed();
        return false;
      case 'I':
        at = skipDigits(commands, at);
        sink.toCaller("\r\nYarnwick node modem\r\n");
        break;
      case 'S':  // register read or write: Sn? or Sn=v
        at = skipDigits(commands, at);
        if (at < commands.size() && (commands[at] == '=' || commands[at] == '?')) ++at;
        at = skipDigits(commands, at);
        break;
      case '&':
      case '\\':
      case '%':
        // The letter belongs to the prefix: were it not skipped, the D of "&D2" would dial.
        if (at < commands.size()) ++at;
        at = skipDigits(commands, at);
        break;
      default:  // any other command is taken and ignored
        at = skipDigits(commands, at);
        break;
    }
  }
  return !answered;
}

void Modem::dial(ModemSink& sink) {
  backToCommandMode(sink);
  if (settings_.busyNextCall) {
    settings_.busyNextCall = false;
    result("BUSY", sink);
    return;
  }
  if (settings_.noAnswerNextCall) {
    settings_.noAnswerNextCall = false;
    state_ = State::kDialling;
    return;
  }
  state_ = State::kOnline;
  // endCall leaves held_ as it was, so signs from an earlier call are dropped here.
  held_.clear();
  lastOnlineByte_ = now_;  // the guard time runs from the CONNECT
  escapeAt_.reset();
  result("CONNECT " + std::to_string(sink.lineSpeed()), sink);
  sink.callStarted();
}

void Modem::backToCommandMode(ModemSink& sink) {
  // Only an escaped call is still up when commands run, so only then is there one to hang up.
  if (state_ == State::kEscaped) sink.callHungUp();
  state_ = State::kCommand;
}

void Modem::endCall(ModemSink& sink) {
  if (state_ != State::kOnline && state_ != State::kEscaped) return;
  state_ = State::kCommand;
  escapeAt_.reset();
  result("NO CARRIER", sink);
}

void Modem::lineDropped() {
  state_ = State::kCommand;
  echo_ = true;
  command_.clear();
  held_.clear();
  escapeAt_.reset();
}

}  // namespace yarnwick::node
