#include "startup/connection_script.h"

#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "server/server_line_reader.h"
#include "server/server_message_handler.h"
#include "session/error_handler.h"
#include "session/outcomes.h"
#include "startup/host_stage_reason.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

constexpr double kDialLimit = 45.0;  // seconds from the dial line
constexpr double kHostLimit = 15.0;  // seconds from each telnet request
// Longest single sleep while waiting for a byte; the limits are checked
// between sleeps.
constexpr double kIdleSleep = 0.05;

// The received texts are kept to the longest text. The searches look only
// at their ends, for words far shorter than what a cut keeps; cutting to a
// short tail at once, rather than a byte at a time, keeps a flood cheap.
constexpr std::size_t kLongestText = 32767;
constexpr std::size_t kTailKeptAtACut = 64;
// How often the keyboard is looked at while bytes keep arriving.
constexpr double kKeyCheckInterval = 0.05;

struct FatalEnd {
  std::string_view message;
  ExitStatus status;
};
constexpr FatalEnd kUnusableConnection{"*** Unusable connection: Aborting.",
                                       ExitStatus::UnusableConnection};
constexpr FatalEnd kNodeBusy{"*** Tolva node is BUSY: Aborting.", ExitStatus::NodeBusy};
constexpr FatalEnd kNoServer{"*** Unable to connect to server: Aborting.", ExitStatus::NoServer};
constexpr FatalEnd kAbandoned{"*** Dial abandoned: Aborting.", ExitStatus::DialAbandoned};

constexpr std::string_view kCtrlC = "\x03";
constexpr std::string_view kHostQuestion = "Which Host?";

[[noreturn]] void endWith(SessionState& s, const FatalEnd& end, std::string_view detail = "") {
  endWithFatalMessage(s, end.message, end.status, detail);
}

double now(SessionState& s) {
  return s.platform.system.monotonicSeconds();
}

// Nothing of the session can be typed yet: keys are read only so that the
// user can leave, and every other key is dropped rather than left for the
// shell when the dial fails.
void takeKeys(SessionState& s) {
  for (std::string key = s.platform.console.readKey(); !key.empty();
       key = s.platform.console.readKey()) {
    if (key == kCtrlC || key == extendedKey(scan::kAltQ)) endWith(s, kAbandoned);
  }
}

// The keyboard is looked at every so often, waiting or not, so that a line
// that never stops sending cannot hold the user.
class DialWait {
 public:
  explicit DialWait(SessionState& s) : s_(s), lastKeyCheck_(now(s)) {}

  // Sleeps until a byte waits; false once the limit has passed. The limit
  // is tested only while nothing waits, so a steady stream of bytes never
  // trips it.
  [[nodiscard]] bool byteWithin(double waitStart, double limit) {
    SerialLine& serial = s_.platform.serial;
    checkKeysIfDue();
    while (serial.bytesWaiting() == 0) {
      takeKeys(s_);
      if (now(s_) - waitStart > limit) return false;
      serial.awaitByte(kIdleSleep);
    }
    return true;
  }

 private:
  void checkKeysIfDue() {
    const double t = now(s_);
    if (t - lastKeyCheck_ < kKeyCheckInterval) return;
    lastKeyCheck_ = t;
    takeKeys(s_);
  }

  SessionState& s_;
  double lastKeyCheck_;
};

void appendBounded(std::string& text, const std::string& bytes) {
  text += bytes;
  if (text.size() > kLongestText) text.erase(0, text.size() - kTailKeptAtACut);
}

// The modem's CONNECT line is shown from "CONNECT" up to its carriage
// return; whatever follows starts a new modem text. A line longer than the
// longest text keeps its beginning.
void showConnectLine(SessionState& s, DialWait& wait, double waitStart, std::string& modemText) {
  SerialLine& serial = s.platform.serial;
  modemText.erase(0, modemText.find("CONNECT"));
  std::string byte;
  do {
    if (!wait.byteWithin(waitStart, kDialLimit)) endWith(s, kUnusableConnection);
    byte = serial.read(1);
    if (modemText.size() < kLongestText) modemText += byte;
  } while (byte != "\r");
  if (modemText.ends_with('\r')) modemText.pop_back();
  s.platform.console.print(modemText, true);
  modemText.clear();
}

// Has the modem dial and answers the terminal server until it asks for the
// host. Each lower-case s of its greeting is answered with five CRs.
void dialNode(SessionState& s) {
  SerialLine& serial = s.platform.serial;
  s.lastErrorNumber = 0;
  serial.sendLine(s.rc.dialCommand + s.rc.phoneNumber);
  s.platform.console.print("Dialing " + s.rc.phoneNumber, true);
  // A port that never opened refuses every use; no modem can answer. Why
  // it did not open is said in words, since the program ends here.
  if (s.lastErrorNumber == error::kFileNotOpen) {
    const std::string reason = serial.openFailure();
    endWith(s, kUnusableConnection,
            reason.empty() ? "" : "*** COM" + s.rc.portNumber + " did not open: " + reason);
  }

  DialWait wait(s);
  const double waitStart = now(s);
  std::string modemText;
  // The received texts are searched after every byte, so a word that was
  // not there before can only have been completed at the end.
  for (;;) {
    if (!wait.byteWithin(waitStart, kDialLimit)) endWith(s, kUnusableConnection);
    const std::string lastByte = serial.read(1);
    appendBounded(modemText, lastByte);
    if (modemText.ends_with("CONNECT")) showConnectLine(s, wait, waitStart, modemText);
    if (modemText.ends_with("BUSY")) endWith(s, kNodeBusy);
    if (lastByte == "s") serial.sendLine("\r\r\r\r");
    if (modemText.ends_with(kHostQuestion)) return;
  }
}

// One telnet request; true once the terminal server reports the
// connection, false when it cleared the call. When no connection comes,
// the last reason the terminal server gave is shown below the message,
// since the message alone cannot say whether the host was refused, not
// reached or not trusted. A terminal server that has given a reason and
// asks for the host again has refused the request: no connection will
// come, and the program ends at once rather than at the end of the limit.
bool requestTelnet(SessionState& s) {
  SerialLine& serial = s.platform.serial;
  serial.sendLine("telnet" + s.rc.serverHost + " 6667");
  DialWait wait(s);
  const double waitStart = now(s);
  std::string hostText;
  for (;;) {
    if (!wait.byteWithin(waitStart, kHostLimit)) endWith(s, kNoServer, lastHostReason(hostText));
    appendBounded(hostText, serial.read(1));
    if (hostText.ends_with("connect")) return true;
    if (hostText.ends_with("cleared")) return false;
    if (hostText.ends_with(kHostQuestion)) {
      const std::string reason = lastHostReason(hostText);
      if (!reason.empty()) endWith(s, kNoServer, reason);
    }
  }
}

void registerWithServer(SessionState& s) {
  SerialLine& serial = s.platform.serial;
  serial.sendLine("user " + s.rc.userName + " 1 1 " + s.rc.fullName);
  serial.sendLine("nick " + s.nickname);
}

// The main loop has not run yet, so a fault that would restart it has
// nothing to restart: the step it struck is abandoned and start-up goes on.
template <typename Step>
void abandonOnRestart(Step step) {
  try {
    step();
  } catch (const RestartMainLoop&) {
  }
}

// What the terminal server sent after "connect" still waits and is read as
// the first server line; a failing step of it drops the line.
void readFirstServerLine(SessionState& s) {
  if (std::optional<std::string> line = readServerLine(s)) handleServerLine(s, *line);
}

// The dialling messages go and the session page gets its status line. A
// first server line can have left the place where output continues on
// row 24, outside the scrolling area; the cursor then stays where the
// redraw's last window put it.
void drawSessionPage(SessionState& s) {
  s.platform.console.clearWindow();
  redrawStatusLine(s);
}

}  // namespace

void runConnectionScript(SessionState& s) {
  dialNode(s);
  // A cleared call is asked for again, as often as the server clears it.
  bool connected = false;
  while (!connected) connected = requestTelnet(s);
  registerWithServer(s);
  abandonOnRestart([&] { readFirstServerLine(s); });
  abandonOnRestart([&] { drawSessionPage(s); });
}

}  // namespace yarnwick
