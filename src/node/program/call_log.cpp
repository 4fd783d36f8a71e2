#include "node/program/call_log.h"

#include <unistd.h>

#include <array>
#include <ctime>
#include <mutex>

namespace yarnwick::node {
namespace {

// Lines of calls on other threads never run into each other.
std::mutex& logLock() {
  static std::mutex lock;
  return lock;
}

std::string timeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &parts);
  return std::string(text.data(), length);
}

}  // namespace

void CallLog::write(int line, std::string_view event) const {
  if (quiet_) return;
  std::string text = timeNow();
  if (line > 0) text += " line " + std::to_string(line);
  text += ": ";
  text += event;
  text += '\n';
  const std::lock_guard<std::mutex> held(logLock());
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

std::function<void(std::string_view)> CallLog::forLine(int line) const {
  if (quiet_) return {};
  return [this, line](std::string_view event) { write(line, event); };
}

}  // namespace yarnwick::node
