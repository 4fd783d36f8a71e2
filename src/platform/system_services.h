#pragma once
// Operating-system services: command tail, environment, clocks, date and
// time texts, the command interpreter, and the sleep of an idle program.
#include <string>
#include <string_view>

namespace yarnwick {

class SystemServices {
 public:
  virtual ~SystemServices() = default;
  // The command-line tail: leading blanks removed, a to z in capitals.
  virtual std::string commandTail() = 0;
  // An environment variable by exact name; "" when absent.
  virtual std::string environment(std::string_view name) = 0;
  // Seconds since local midnight.
  virtual double secondsSinceMidnight() = 0;
  // Seconds on a clock that never jumps; used for every timed wait.
  virtual double monotonicSeconds() = 0;
  // "MM-DD-YYYY".
  virtual std::string dateText() = 0;
  // "HH:MM:SS".
  virtual std::string timeText() = 0;
  // Runs a command line through the command interpreter and waits for it.
  // Raises 5 when it cannot be started, 7 when memory is short.
  virtual void runCommand(std::string_view commandLine) = 0;
  // Sleeps until a key or a received byte waits, or the time has passed
  // (never, when it is infinite). The screen is brought up to date first.
  virtual void waitForInput(double maxSeconds) = 0;
};

}  // namespace yarnwick
