#include "node/call/modem.h"

#include <utility>

#include "base/ascii_text.h"

namespace yarnwick::node {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kDelete = 127;
constexpr std::string_view kRubOut = "\b \b";

// The S-registers a user reads and sets, with their factory values.
struct RegisterRow {
  std::size_t number;
  int factory;
};
constexpr std::array kRegisterDefaults{
    RegisterRow{0, 0},    // rings before answering: never
    RegisterRow{1, 0},    // rings counted
    RegisterRow{2, 43},   // escape character '+'; above 127 none
    RegisterRow{3, 13},   // carriage return
    RegisterRow{4, 10},   // line feed
    RegisterRow{5, 8},    // backspace
    RegisterRow{6, 2},    // seconds of waiting for dial tone
    RegisterRow{7, 50},   // seconds of waiting for the far end's carrier
    RegisterRow{8, 2},    // seconds of a comma's pause
    RegisterRow{9, 6},    // carrier detect time, tenths of a second
    RegisterRow{10, 14},  // carrier loss time, tenths of a second
    RegisterRow{11, 95},  // touch-tone duration, milliseconds
    RegisterRow{12, 50},  // escape guard time, fiftieths of a second
};
constexpr std::size_t kListedRegisters = kRegisterDefaults.size();

// Single-letter commands that only set a value this node has no use for,
// and the highest value each takes: speaker, dial method, wait modes.
struct SettingRow {
  char command;
  int highest;
};
constexpr std::array kIgnoredSettings{
    SettingRow{'B', 1}, SettingRow{'C', 1}, SettingRow{'L', 3},
    SettingRow{'M', 3}, SettingRow{'N', 1}, SettingRow{'P', 0},
    SettingRow{'T', 0}, SettingRow{'W', 2}, SettingRow{'Y', 1},
};
constexpr std::array kIgnoredAmpersand{
    SettingRow{'C', 1}, SettingRow{'D', 3}, SettingRow{'K', 6}, SettingRow{'Q', 9},
    SettingRow{'S', 1}, SettingRow{'W', 1}, SettingRow{'Y', 1},
};

// The I0 to I7 texts.
constexpr std::array<std::string_view, 8> kInformation{
    "Yarnwick node modem",
    "255",
    "OK",
    "Yarnwick node modem 1.0",
    "Hayes command set; result codes in words and numbers",
    "000",
    "No link diagnostics",
    "Tolva node, one line per caller",
};

bool startsWithAt(std::string_view line) {
  return line.size() >= 2 && upperLetter(line[0]) == 'A' && upperLetter(line[1]) == 'T';
}

// A command's number: missing digits count as 0; -1 for more than three.
int takeNumber(std::string_view text, std::size_t& at) {
  int value = 0;
  std::size_t digits = 0;
  while (at < text.size() && isDigit(text[at])) {
    value = value * 10 + (text[at++] - '0');
    if (++digits > 3) return -1;
  }
  return value;
}

template <typename Table>
const SettingRow* findSetting(const Table& table, char command) {
  for (const SettingRow& row : table) {
    if (row.command == command) return &row;
  }
  return nullptr;
}

std::string threeDigits(int value) {
  std::string text = std::to_string(value);
  return std::string(3 - std::min<std::size_t>(3, text.size()), '0') + text;
}

}  // namespace

void Modem::reset() {
  echo_ = true;
  reporting_ = ResultReporting();
  registers_.fill(0);
  for (const RegisterRow& row : kRegisterDefaults) registers_[row.number] = row.factory;
  selected_ = 0;
}

Millis Modem::guardTime() const {
  return static_cast<Millis>(registers_[12]) * 20;
}

void Modem::result(ModemResult code, ModemSink& sink) {
  sink.toCaller(resultText(code, reporting_, sink.lineSpeed()));
}

char Modem::carried(char byte) const {
  return settings_.sevenBit ? static_cast<char>(byte & 0x7F) : byte;
}

void Modem::receive(std::string_view bytes, Millis now, ModemSink& sink) {
  now_ = now;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const char c = carried(bytes[at]);
    if (state_ == State::Online) {
      // Pass the whole run of online bytes at once; the escape watch sees each.
      std::string run;
      while (at < bytes.size() && state_ == State::Online) {
        const char b = carried(bytes[at++]);
        receiveOnlineByte(b, now, run);
      }
      if (!run.empty()) sink.dataFromCaller(run);
      continue;
    }
    ++at;
    if (state_ == State::Dialling) {
      // Any key aborts a call that is not being answered.
      state_ = State::Command;
      giveUpAt_.reset();
      result(ModemResult::NoCarrier, sink);
      continue;
    }
    receiveCommandByte(c, sink);
  }
}

// An escape character that may begin or continue the escape is held back;
// the IRC line never sees the escape itself.
void Modem::receiveOnlineByte(char c, Millis now, std::string& run) {
  const bool quietBefore = now - lastOnlineByte_ >= guardTime();
  lastOnlineByte_ = now;
  const bool escapeChar = registers_[2] <= 127 && c == static_cast<char>(registers_[2]);
  if (escapeChar &&
      ((held_.empty() && quietBefore) || (!held_.empty() && held_.size() < 3 && !quietBefore))) {
    held_ += c;
    escapeAt_ = now + guardTime();
    return;
  }
  run += std::exchange(held_, std::string());
  run += c;
  escapeAt_.reset();
}

void Modem::tick(Millis now, ModemSink& sink) {
  if (giveUpAt_ && now >= *giveUpAt_ && state_ == State::Dialling) {
    giveUpAt_.reset();
    state_ = State::Command;
    result(giveUpWith_, sink);
  }
  if (!escapeAt_ || now < *escapeAt_ || state_ != State::Online) return;
  escapeAt_.reset();
  if (held_.size() < 3) {  // too few: they were text after all
    sink.dataFromCaller(std::exchange(held_, std::string()));
    return;
  }
  held_.clear();
  state_ = State::Escaped;
  result(ModemResult::Ok, sink);
}

std::optional<Millis> Modem::nextDeadline() const {
  if (escapeAt_ && giveUpAt_) return std::min(*escapeAt_, *giveUpAt_);
  return escapeAt_ ? escapeAt_ : giveUpAt_;
}

void Modem::receiveCommandByte(char c, ModemSink& sink) {
  if (c == kLf) return;
  if (c == static_cast<char>(registers_[5]) || c == kDelete) {
    if (command_.empty()) return;
    command_.pop_back();
    if (echo_) sink.toCaller(kRubOut);
    return;
  }
  if (echo_) sink.toCaller(std::string(1, c));
  if (c == kCr || c == static_cast<char>(registers_[3])) {
    execute(std::exchange(command_, std::string()), sink);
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
  Cursor rest{std::string_view(line).substr(2)};
  while (rest.at < rest.text.size()) {
    const char c = upperLetter(rest.text[rest.at++]);
    if (c == ' ') continue;
    const Outcome outcome = runCommand(c, rest, sink);
    if (outcome == Outcome::Answered) return;
    if (outcome == Outcome::Error) return result(ModemResult::Error, sink);
  }
  result(ModemResult::Ok, sink);
}

Modem::Outcome Modem::runCommand(char command, Cursor& rest, ModemSink& sink) {
  if (command == 'D') {
    const std::string_view number = rest.text.substr(rest.at);
    rest.at = rest.text.size();
    return dial(number, sink);
  }
  if (command == '&') return runAmpersand(rest, sink);
  if (command == 'S' || command == '?' || command == '=') {
    --rest.at;
    return runRegister(rest, sink);
  }
  if (command == '\\' || command == '%') {  // error control and compression: none here
    if (rest.at >= rest.text.size()) return Outcome::Error;
    ++rest.at;
    return takeNumber(rest.text, rest.at) < 0 ? Outcome::Error : Outcome::Ok;
  }
  const int value = takeNumber(rest.text, rest.at);
  if (value < 0) return Outcome::Error;
  switch (command) {
    case 'A':  // no call is ringing
      result(ModemResult::NoCarrier, sink);
      return Outcome::Answered;
    case 'E':
      if (value > 1) return Outcome::Error;
      echo_ = value == 1;
      return Outcome::Ok;
    case 'H':
      if (value > 1) return Outcome::Error;
      backToCommandMode(sink);
      return Outcome::Ok;
    case 'I':
      return information(value, sink);
    case 'O':
      if (value > 1) return Outcome::Error;
      if (state_ != State::Escaped) {
        result(ModemResult::NoCarrier, sink);
        return Outcome::Answered;
      }
      goOnline(sink);
      sink.callResumed();
      return Outcome::Answered;
    case 'Q':
      if (value > 1) return Outcome::Error;
      reporting_.quiet = value == 1;
      return Outcome::Ok;
    case 'V':
      if (value > 1) return Outcome::Error;
      reporting_.verbose = value == 1;
      return Outcome::Ok;
    case 'X':
      if (value > 4) return Outcome::Error;
      reporting_.set = value;
      return Outcome::Ok;
    case 'Z':
      if (value > 1) return Outcome::Error;
      backToCommandMode(sink);
      reset();
      rest.at = rest.text.size();  // the rest of the line goes with the reset
      return Outcome::Ok;
    default:
      break;
  }
  const SettingRow* setting = findSetting(kIgnoredSettings, command);
  return setting && value <= setting->highest ? Outcome::Ok : Outcome::Error;
}

Modem::Outcome Modem::runAmpersand(Cursor& rest, ModemSink& sink) {
  if (rest.at >= rest.text.size()) return Outcome::Error;
  const char command = upperLetter(rest.text[rest.at++]);
  const int value = takeNumber(rest.text, rest.at);
  if (value < 0) return Outcome::Error;
  if (command == 'F' && value == 0) {
    reset();
    return Outcome::Ok;
  }
  if (command == 'V' && value == 0) {
    sink.toCaller(informationText(profile(), reporting_));
    return Outcome::Ok;
  }
  const SettingRow* setting = findSetting(kIgnoredAmpersand, command);
  return setting && value <= setting->highest ? Outcome::Ok : Outcome::Error;
}

// Sn selects a register; "?" reads it and "=v" sets it: S7=45, S2?, S0=1?.
Modem::Outcome Modem::runRegister(Cursor& rest, ModemSink& sink) {
  const char command = rest.text[rest.at++];
  if (upperLetter(command) == 'S') {
    const int number = takeNumber(rest.text, rest.at);
    if (number < 0 || static_cast<std::size_t>(number) >= kRegisters) return Outcome::Error;
    selected_ = static_cast<std::size_t>(number);
    return Outcome::Ok;
  }
  if (command == '?') {
    sink.toCaller(informationText(threeDigits(registers_[selected_]), reporting_));
    return Outcome::Ok;
  }
  const int value = takeNumber(rest.text, rest.at);
  if (value < 0 || value > 255) return Outcome::Error;
  registers_[selected_] = value;
  return Outcome::Ok;
}

Modem::Outcome Modem::information(int which, ModemSink& sink) {
  if (which < 0 || static_cast<std::size_t>(which) >= kInformation.size()) return Outcome::Error;
  sink.toCaller(informationText(kInformation[static_cast<std::size_t>(which)], reporting_));
  return Outcome::Ok;
}

std::string Modem::profile() const {
  std::string text = std::string("ACTIVE PROFILE:\r\nE") + (echo_ ? "1" : "0") + " Q" +
                     (reporting_.quiet ? "1" : "0") + " V" + (reporting_.verbose ? "1" : "0") +
                     " X" + std::to_string(reporting_.set) + "\r\n";
  for (std::size_t n = 0; n < kListedRegisters; ++n) {
    // GCC 12 takes a literal + a temporary std::string for an
    // overlapping copy once optimised (a false -Wrestrict): appended instead.
    text.append("S").append(n < 10 ? "0" : "");
    text += std::to_string(n) + ":" + threeDigits(registers_[n]);
    text += n + 1 == kListedRegisters ? "" : (n % 8 == 7 ? "\r\n" : " ");
  }
  return text;
}

Modem::Outcome Modem::dial(std::string_view number, ModemSink& sink) {
  backToCommandMode(sink);
  // "W" waits for a second dial tone, which this exchange never gives.
  if (number.find_first_of("Ww") != std::string_view::npos) {
    result(ModemResult::NoDialtone, sink);
    return Outcome::Answered;
  }
  if (!number.empty() && number.back() == ';') return Outcome::Ok;  // stay in command mode
  if (settings_.busyNextCall) {
    settings_.busyNextCall = false;
    result(ModemResult::Busy, sink);
    return Outcome::Answered;
  }
  if (settings_.noAnswerNextCall) {
    settings_.noAnswerNextCall = false;
    state_ = State::Dialling;
    // "@" waits for quiet answer; without it the wait ends without carrier.
    giveUpWith_ =
        number.find('@') != std::string_view::npos ? ModemResult::NoAnswer : ModemResult::NoCarrier;
    giveUpAt_ = now_ + static_cast<Millis>(registers_[7]) * 1000;
    return Outcome::Answered;
  }
  goOnline(sink);
  sink.callStarted();
  return Outcome::Answered;
}

void Modem::goOnline(ModemSink& sink) {
  state_ = State::Online;
  held_.clear();
  lastOnlineByte_ = now_;  // the guard time runs from the CONNECT
  escapeAt_.reset();
  result(ModemResult::Connect, sink);
}

void Modem::answer(Millis now, ModemSink& sink) {
  now_ = now;
  state_ = State::Online;
  registers_[2] = 128;  // the caller's own modem watches for the escape
  lastOnlineByte_ = now;
  sink.callStarted();
}

void Modem::backToCommandMode(ModemSink& sink) {
  if (state_ == State::Escaped) sink.callHungUp();
  state_ = State::Command;
}

void Modem::endCall(ModemSink& sink) {
  if (state_ != State::Online && state_ != State::Escaped) return;
  state_ = State::Command;
  escapeAt_.reset();
  // Behind the caller's own modem, that modem reports the loss of carrier.
  if (!settings_.answered) result(ModemResult::NoCarrier, sink);
}

void Modem::dropCarrier(ModemSink& sink) {
  if (state_ == State::Online || state_ == State::Escaped) return endCall(sink);
  state_ = State::Command;
  giveUpAt_.reset();
  if (!settings_.answered) result(ModemResult::NoCarrier, sink);
}

void Modem::lineDropped() {
  state_ = State::Command;
  reset();
  command_.clear();
  held_.clear();
  escapeAt_.reset();
  giveUpAt_.reset();
}

}  // namespace yarnwick::node
