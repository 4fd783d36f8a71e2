#include "session/error_handler.h"

#include <algorithm>
#include <array>
#include <string>

#include "session/outcomes.h"

namespace yarnwick {
namespace {

enum class Outcome { Fatal, Restart, CarryOn };
enum class Action { None, CloseLog, DiscardReceived };

struct HandlerRow {
  int errorNumber;
  std::string_view message;  // empty: nothing is printed
  Action action;
  Outcome outcome;
  ExitStatus status = ExitStatus::InternalError;  // of a fatal row
};

// The program-wide handler, tried in this order.
constexpr std::array kProgramWideRows{
    HandlerRow{error::kOutOfMemory, "*** Out of memory: Aborting.", Action::None, Outcome::Fatal},
    HandlerRow{error::kOutOfStringSpace, "*** Out of string space: Aborting.", Action::None,
               Outcome::Fatal},
    HandlerRow{error::kDeviceTimeout, "*** Device timeout: Aborting.", Action::None, Outcome::Fatal,
               ExitStatus::DeviceFault},
    HandlerRow{error::kDeviceFault, "*** Device fault: Aborting.", Action::None, Outcome::Fatal,
               ExitStatus::DeviceFault},
    HandlerRow{error::kInternalError, "*** Internal error: Aborting.", Action::None,
               Outcome::Fatal},
    HandlerRow{error::kDiskFull, "*** Out of disk space: Closing log file.", Action::CloseLog,
               Outcome::Restart},
    HandlerRow{error::kReceiveOverflow,
               "*** Communications Buffer Overflow: Some data will be lost.",
               Action::DiscardReceived, Outcome::CarryOn},
    HandlerRow{error::kDeviceIoError, "", Action::None, Outcome::CarryOn},
    HandlerRow{error::kIllegalFunctionCall, "", Action::None, Outcome::Restart},
    HandlerRow{error::kSubscriptOutOfRange, "", Action::None, Outcome::Restart},
};

void closeLogFile(SessionState& s) {
  if (s.logFile != 0) s.platform.files.close(s.logFile);
  s.logFile = 0;
  s.recordingFlag = false;
}

// The receive buffer overflowed: drop as many received bytes as the
// transmit buffer has room. Only bytes that are there are read, so the
// discard never waits for the line.
void discardReceived(SessionState& s) {
  SerialLine& serial = s.platform.serial;
  const int count = std::min(serial.transmitSpace(), serial.bytesWaiting());
  if (count > 0) serial.read(count);
}

void runAction(SessionState& s, Action action) {
  switch (action) {
    case Action::CloseLog:
      closeLogFile(s);
      break;
    case Action::DiscardReceived:
      discardReceived(s);
      break;
    case Action::None:
      break;
  }
}

// A message goes on as one line at the cursor. In the conversation area the
// place where output continues moves past it, so that the next line, put
// there after a redraw of the status line or a restart, does not cover it.
void printMessage(SessionState& s, std::string_view message) {
  TextConsole& console = s.platform.console;
  console.printLine(message);
  if (console.activePage() == 1 && console.windowTop() == 1 && console.windowBottom() == 23) {
    s.savedRow = console.cursorRow();
  }
}

void handleProgramWide(SessionState& s, int errorNumber) {
  const auto* row = std::find_if(kProgramWideRows.begin(), kProgramWideRows.end(),
                                 [&](const HandlerRow& r) { return r.errorNumber == errorNumber; });
  if (row == kProgramWideRows.end()) {
    printMessage(s, "*** Error: #" + std::to_string(errorNumber));
    return;
  }
  if (row->outcome == Outcome::Fatal) endWithFatalMessage(s, row->message, row->status);
  if (!row->message.empty()) printMessage(s, row->message);
  runAction(s, row->action);
  if (row->outcome == Outcome::Restart) throw RestartMainLoop{};
}

// While the shell escape starts its command: short memory is fatal as
// everywhere, any other failure to start is passed over so that the escape
// goes on with its prompt and the way back to the session page.
void handleShellCommand(SessionState& s, int errorNumber) {
  if (errorNumber != error::kOutOfMemory) return;
  s.errorTarget = ErrorTarget::ProgramWide;
  handleProgramWide(s, errorNumber);
}

// Clears the flag that marks the handler as running, however it is left.
class HandlerScope {
 public:
  explicit HandlerScope(SessionState& s) : s_(s) { s_.handlingError = true; }
  ~HandlerScope() { s_.handlingError = false; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  SessionState& s_;
};

}  // namespace

void armErrorTarget(SessionState& s, ErrorTarget target, FaultRoute route) {
  s.errorTarget = target;
  s.faultRoute = route;
}

void endWithFatalMessage(SessionState& s, std::string_view message, ExitStatus status,
                         std::string_view detail) {
  TextConsole& console = s.platform.console;
  console.selectPages(0, 0);
  console.clearWindow();
  console.print(message, true);
  if (!detail.empty()) console.print(detail, true);
  throw ProgramEnd{exitCode(status)};
}

void raiseError(SessionState& s, int errorNumber) {
  s.lastErrorNumber = errorNumber;
  // A fault raised while the handler itself runs is passed over: the
  // failing step inside the handler simply has no effect.
  if (s.handlingError) return;
  HandlerScope scope(s);
  switch (s.errorTarget) {
    case ErrorTarget::Configuration:
      endWithFatalMessage(s, "*** IRCRC file not found: Aborting.",
                          ExitStatus::ConfigurationMissing);
    case ErrorTarget::HelpFile:
      if (s.faultRoute != nullptr) s.faultRoute(s, errorNumber);
      return;
    case ErrorTarget::ShellCommand:
      handleShellCommand(s, errorNumber);
      return;
    case ErrorTarget::ProgramWide:
      handleProgramWide(s, errorNumber);
      return;
  }
}

}  // namespace yarnwick
