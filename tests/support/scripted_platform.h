#pragma once
// A keyboard, serial line and operating system that follow a script, on a
// clock that moves only when the program waits. When the program waits for
// something the script will never deliver, ScriptExhausted ends the run.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fault_relay.h"
#include "platform/keyboard.h"
#include "platform/serial_line.h"
#include "platform/system_services.h"

namespace yarnwick::testing {

struct ScriptExhausted {};

// Thrown when the program keeps polling for input without ever sleeping or
// receiving anything: it is spinning, and the run is stopped.
struct ScriptStalled {};

struct ScriptClock {
  static constexpr long kStallLimit = 1'000'000;

  double now = 0.0;

  // A poll of the keyboard or the serial line. Too many in a row while the
  // clock stands still and nothing is read mean the program spins.
  void notePoll() {
    if (now != stalledAt_) {
      stalledAt_ = now;
      stalledPolls_ = 0;
    }
    if (++stalledPolls_ > kStallLimit) throw ScriptStalled{};
  }
  // Something was read: the program is making progress.
  void noteProgress() { stalledPolls_ = 0; }

 private:
  double stalledAt_ = -1.0;
  long stalledPolls_ = 0;
};

class ScriptedKeyboard : public Keyboard {
 public:
  explicit ScriptedKeyboard(ScriptClock& clock) : clock_(clock) {}
  // Each key becomes readable once the clock reaches its time.
  void press(std::string key, double at = 0.0) { keys_.push_back({at, std::move(key)}); }
  std::optional<std::string> pollKey() override;
  void waitForKey() override;
  std::optional<double> nextKeyTime() const;
  bool empty() const { return keys_.empty(); }

  // Called each time the program sleeps until a key waits, so a test can
  // look at the screen the user sees at that moment.
  std::function<void()> onWait;

 private:
  struct Timed {
    double at;
    std::string key;
  };
  ScriptClock& clock_;
  std::deque<Timed> keys_;
};

class ScriptedSerialLine : public SerialLine {
 public:
  ScriptedSerialLine(const FaultRelay& faults, ScriptClock& clock)
      : faults_(faults), clock_(clock) {}

  // Bytes that arrive once the clock reaches the given time.
  void arrive(std::string bytes, double at = 0.0) { incoming_.push_back({at, std::move(bytes)}); }
  // The next read fails with this error number (69 or 57).
  void failNextRead(int errorNumber) { pendingFault_ = errorNumber; }
  // open() fails with this error number and reason, and every later use
  // with 52.
  void failOpen(int errorNumber, std::string reason = "") {
    openFault_ = errorNumber;
    openReason_ = std::move(reason);
  }

  const std::string& sent() const { return sent_; }
  const std::string& optionText() const { return optionText_; }
  bool closed() const { return closed_; }
  std::optional<double> nextArrivalTime() const;

  void open(std::string_view optionText) override;
  int bytesWaiting() override;
  std::string read(int n) override;
  bool awaitByte(double seconds) override;
  int transmitSpace() override { return kTransmitBufferSize; }
  void sendLine(std::string_view text) override;
  void sendText(std::string_view text) override;
  void close() override { closed_ = true; }
  int wakeDescriptor() const override { return -1; }
  std::string openFailure() const override { return openFailed_ ? openReason_ : ""; }

 private:
  struct Timed {
    double at;
    std::string bytes;
  };
  void deliverDue();
  bool usable();

  const FaultRelay& faults_;
  ScriptClock& clock_;
  std::deque<Timed> incoming_;
  std::string buffer_;
  std::string sent_;
  std::string optionText_;
  int pendingFault_ = 0;
  int openFault_ = 0;
  std::string openReason_;
  bool openFailed_ = false;
  bool closed_ = false;
};

class ScriptedSystem : public SystemServices {
 public:
  ScriptedSystem(const FaultRelay& faults, ScriptClock& clock, ScriptedKeyboard& keyboard,
                 ScriptedSerialLine& serial)
      : faults_(faults), clock_(clock), keyboard_(keyboard), serial_(serial) {}

  std::string tail;
  std::map<std::string, std::string, std::less<>> variables;
  double midnightOffset = 14 * 3600 + 5 * 60 + 9;  // the clock's 0 reads 14:05:09
  std::string date = "02-09-1994";
  std::vector<std::string> commandsRun;
  int commandFault = 0;  // error number runCommand raises, 0 for none

  std::string commandTail() override { return tail; }
  std::string environment(std::string_view name) override;
  double secondsSinceMidnight() override;
  double monotonicSeconds() override { return clock_.now; }
  std::string dateText() override { return date; }
  std::string timeText() override;
  void runCommand(std::string_view commandLine) override;
  void waitForInput(double maxSeconds) override;

 private:
  const FaultRelay& faults_;
  ScriptClock& clock_;
  ScriptedKeyboard& keyboard_;
  ScriptedSerialLine& serial_;
};

}  // namespace yarnwick::testing
