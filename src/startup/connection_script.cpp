#include "startup/connection_script.h"

#include <optional>
#include <string>

#include "server/server_line_reader.h"
#include "server/server_message_handler.h"
#include "session/error_handler.h"
#include "session/outcomes.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

constexpr double kDialLimit = 45.0;  // seconds from the dial line
constexpr double kHostLimit = 15.0;  // seconds from each telnet request
// Longest single sleep while waiting for a byte; the limits are checked
// between sleeps.
constexpr double kIdleSleep = 0.05;

constexpr std::string_view kUnusableConnection = "*** Unusable connection: Aborting.";
constexpr std::string_view kNodeBusy = "*** Tolva node is BUSY: Aborting.";
constexpr std::string_view kNoServer = "*** Unable to connect to server: Aborting.";

double now(SessionState& s) {
  return s.platform.system.monotonicSeconds();
}

// Sleeps until a byte waits. The limit is tested only while nothing waits,
// so a steady stream of bytes never trips it.
void awaitByteWithin(SessionState& s, double waitStart, double limit, std::string_view fatal) {
  SerialLine& serial = s.platform.serial;
  while (serial.bytesWaiting() == 0) {
    if (now(s) - waitStart > limit) endWithFatalMessage(s, fatal);
    serial.awaitByte(kIdleSleep);
  }
}

// The modem's CONNECT line is shown from "CONNECT" up to its carriage
// return; whatever follows starts a new modem text.
void showConnectLine(SessionState& s, double waitStart, std::string& modemText) {
  SerialLine& serial = s.platform.serial;
  std::string byte;
  do {
    awaitByteWithin(s, waitStart, kDialLimit, kUnusableConnection);
    byte = serial.read(1);
    modemText += byte;
  } while (byte != "\r");
  modemText.erase(0, modemText.find("CONNECT"));
  modemText.pop_back();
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
  // A port that never opened refuses every use; no modem can answer.
  if (s.lastErrorNumber == error::kFileNotOpen) endWithFatalMessage(s, kUnusableConnection);

  const double waitStart = now(s);
  std::string modemText;
  // The received texts are searched after every byte, so a word that was
  // not there before can only have been completed at the end.
  for (;;) {
    awaitByteWithin(s, waitStart, kDialLimit, kUnusableConnection);
    const std::string lastByte = serial.read(1);
    modemText += lastByte;
    if (modemText.ends_with("CONNECT")) showConnectLine(s, waitStart, modemText);
    if (modemText.ends_with("BUSY")) endWithFatalMessage(s, kNodeBusy);
    if (lastByte == "s") serial.sendLine("\r\r\r\r");
    if (modemText.ends_with("Which Host?")) return;
  }
}

// One telnet request; true once the terminal server reports the
// connection, false when it cleared the call.
bool requestTelnet(SessionState& s) {
  SerialLine& serial = s.platform.serial;
  serial.sendLine("telnet" + s.rc.serverHost + " 6667");
  const double waitStart = now(s);
  std::string hostText;
  for (;;) {
    awaitByteWithin(s, waitStart, kHostLimit, kNoServer);
    hostText += serial.read(1);
    if (hostText.ends_with("connect")) return true;
    if (hostText.ends_with("cleared")) return false;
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
