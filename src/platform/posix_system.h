#pragma once
// The operating-system services on Linux: the command tail from the
// program's arguments, the environment, the local clock and a steady one,
// commands run through /bin/sh, and the idle sleep on the keyboard and the
// serial line.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fault_relay.h"
#include "platform/system_services.h"
#include "platform/thread_sleep.h"

namespace yarnwick {

struct PosixSystemHooks {
  // Brings the screen up to date and sleeps at most the given milliseconds
  // (-1: no limit) on the keyboard and the serial line; true when one of
  // them woke it, false when the time ran out or a signal broke it off.
  std::function<bool(int)> sleep;
  std::function<void()> suspendTerminal;  // before a command runs
  std::function<void()> resumeTerminal;   // after it has ended
  // Where the end of a command is awaited, so that what shares the
  // program's thread is served while the command runs; without it, a
  // plain wait.
  ThreadSleep* threadSleep = nullptr;
};

class PosixSystem : public SystemServices {
 public:
  // arguments: the words that followed the program's name. interpreter:
  // the command interpreter that runs command lines with "-c".
  PosixSystem(const FaultRelay& faults, std::vector<std::string> arguments, PosixSystemHooks hooks,
              std::string interpreter = "/bin/sh");

  std::string commandTail() override;
  std::string environment(std::string_view name) override;
  double secondsSinceMidnight() override;
  double monotonicSeconds() override;
  std::string dateText() override;
  std::string timeText() override;
  void runCommand(std::string_view commandLine) override;
  void waitForInput(double maxSeconds) override;

 private:
  // One sleep of the hook's (a plain one without it); true when woken.
  bool sleepOnce(int timeoutMs);

  const FaultRelay& faults_;
  std::vector<std::string> arguments_;
  PosixSystemHooks hooks_;
  std::string interpreter_;
};

// The command tail of the given arguments: joined by single blanks, leading
// blanks removed, a to z turned into capitals, trailing blanks kept.
std::string commandTailOf(const std::vector<std::string>& arguments);

}  // namespace yarnwick
