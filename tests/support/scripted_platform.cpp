/*
 * Plays back timed keys and serial bytes on a simulated clock, so that waits take no real time.
 * Polls look at what is due now, while waits move the clock to the next scheduled event, or to the
 * end of a time limit. Keyboard, line and system share one clock, which also counts fruitless
 * polls to catch a spinning program.
 */
#include "support/scripted_platform.h"

#include <algorithm>
#include <cstdio>

namespace yarnwick::testing {

std::optional<std::string> ScriptedKeyboard::pollKey() {
  // Just the front key is looked at, so keys come out in the order they were pressed even if a
  // later one has an earlier time.
  if (keys_.empty() || keys_.front().at > clock_.now) {
    clock_.notePoll();
    return std::nullopt;
  }
  clock_.noteProgress();
  std::string key = std::move(keys_.front().key);
  keys_.pop_front();
  return key;
}

void ScriptedKeyboard::waitForKey() {
  // The callback runs before the queue is tested, so it sees the final wait too and may still
  // press a key.
  if (onWait) onWait();
  if (keys_.empty()) throw ScriptExhausted{};
  clock_.now = std::max(clock_.now, keys_.front().at);
}

std::optional<double> ScriptedKeyboard::nextKeyTime() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front().at;
}

void ScriptedSerialLine::deliverDue() {
  while (!incoming_.empty() && incoming_.front().at <= clock_.now) {
    buffer_ += incoming_.front().bytes;
    incoming_.pop_front();
  }
}

std::optional<double> ScriptedSerialLine::nextArrivalTime() const {
  if (incoming_.empty()) return std::nullopt;
  return incoming_.front().at;
}

bool ScriptedSerialLine::usable() {
  if (!openFailed_) return true;
  faults_.raise(52);
  return false;
}

void ScriptedSerialLine::open(std::string_view optionText) {
  optionText_ = std::string(optionText);
  if (openFault_ != 0) {
    // Set before raising, because the fault handler may throw and later calls must still find the
    // line failed.
    openFailed_ = true;
    faults_.raise(openFault_);
  }
}

int ScriptedSerialLine::bytesWaiting() {
  clock_.notePoll();
  if (openFailed_) return 0;
  deliverDue();
  return static_cast<int>(buffer_.size());
}

std::string ScriptedSerialLine::read(int n) {
  if (!usable()) return "";
  if (pendingFault_ != 0) {
    const int fault = pendingFault_;
    // Cleared before raising, so the fault strikes a single read even if the handler throws.
    pendingFault_ = 0;
    faults_.raise(fault);
    return "";
  }
  deliverDue();
  while (static_cast<int>(buffer_.size()) < n) {
    if (incoming_.empty()) throw ScriptExhausted{};
    // Jumps to the next arrival; max keeps the clock from going back when those bytes were already
    // due.
    clock_.now = std::max(clock_.now, incoming_.front().at);
    deliverDue();
  }
  std::string bytes = buffer_.substr(0, n);
  buffer_.erase(0, n);
  clock_.noteProgress();
  return bytes;
}

bool ScriptedSerialLine::awaitByte(double seconds) {
  if (bytesWaiting() > 0) return true;
  const double until = clock_.now + seconds;
  if (!incoming_.empty() && incoming_.front().at <= until) {
    clock_.now = std::max(clock_.now, incoming_.front().at);
  } else {
    // Nothing arrives in time, so the full wait passes and the result is false, even with an empty
    // script.
    clock_.now = until;
  }
  return bytesWaiting() > 0;
}

void ScriptedSerialLine::sendLine(std::string_view text) {
  if (!usable()) return;
  sent_ += text;
  sent_ += '\r';
}

void ScriptedSerialLine::sendText(std::string_view text) {
  if (!usable()) return;
  sent_ += text;
}

std::string ScriptedSystem::environment(std::string_view name) {
  auto it = variables.find(name);
  return it == variables.end() ? "" : it->second;
}

double ScriptedSystem::secondsSinceMidnight() {
  // With the default offset of 50709, a clock at 40000 gives 90709, which wraps to 4309 and prints
  // as 01:11:49.
  double seconds = midnightOffset + clock_.now;
  while (seconds >= 86400.0) seconds -= 86400.0;
  return seconds;
}

std::string ScriptedSystem::timeText() {
  const int seconds = static_cast<int>(secondsSinceMidnight());
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

void ScriptedSystem::runCommand(std::string_view commandLine) {
  commandsRun.emplace_back(commandLine);
  if (commandFault != 0) faults_.raise(commandFault);
}

void ScriptedSystem::waitForInput(double maxSeconds) {
  if (keyboard_.nextKeyTime().value_or(1e300) <= clock_.now) return;
  if (serial_.bytesWaiting() > 0) return;
  const double next =
      std::min(keyboard_.nextKeyTime().value_or(1e300), serial_.nextArrivalTime().value_or(1e300));
  // With neither keys nor bytes scheduled, the run ends here instead of sleeping out maxSeconds.
  if (next >= 1e300) throw ScriptExhausted{};
  // At time 10 with the next event at 12, a limit of 5 moves the clock to 12 and a limit of 1
  // moves it to 11.
  clock_.now = std::min(next, clock_.now + maxSeconds);
}

}  // namespace yarnwick::testing
