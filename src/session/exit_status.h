#pragma once
// The status the program leaves with, one per kind of end, so that a script
// that starts the client can tell why it ended. The manual page lists them.

namespace yarnwick {

enum class ExitStatus : int {
  Quit = 0,                  // /quit and its other names, Alt-Q
  InternalError = 1,         // internal error, out of memory or string space
  ConfigurationMissing = 2,  // ircrc missing or short
  UnusableConnection = 3,    // the port did not open, or no modem answered the dial
  NodeBusy = 4,              // the node answered BUSY
  NoServer = 5,              // the terminal server did not connect to the IRC server
  LostCarrier = 6,           // the modem reported NO CARRIER
  ConnectionClosed = 7,      // the terminal server cleared the connection
  DeviceFault = 8,           // device timeout or device fault
  DialAbandoned = 9,         // the user left while dialling
  TerminalUnusable = 10,     // the terminal could not be driven full screen
  // An ending signal N (SIGTERM, SIGHUP) gives 128 + N.
};

constexpr int exitCode(ExitStatus status) {
  return static_cast<int>(status);
}

}  // namespace yarnwick
