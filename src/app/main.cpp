// The composition root: binds the session to the terminal, the serial port
// and the operating system, runs the program, and puts the terminal back.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/embedded_node_far_end.h"
#include "app/main_loop.h"
#include "app/program_end.h"
#include "platform/curses_terminal.h"
#include "platform/dos_file_system.h"
#include "platform/posix_system.h"
#include "platform/serial_port.h"
#include "platform/text_console.h"
#include "session/error_handler.h"
#include "session/outcomes.h"
#include "session/session_state.h"
#include "startup/startup_sequence.h"

namespace {

std::string environmentValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value == nullptr ? "" : value;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace yarnwick;
  std::setlocale(LC_ALL, "");

  FaultRelay relay;
  CursesTerminal terminal;
  TextConsole console(relay, terminal);
  terminal.attach(console);
  SerialPort serial(relay, environmentValue, startEmbeddedNode);
  serial.setBeforeWait([&] {
    terminal.serviceSignals();
    terminal.flushIfDue();
  });
  PosixSystemHooks hooks{
      [&] { terminal.flush(); },
      [&] {
        return std::vector<int>{terminal.inputDescriptor(), serial.wakeDescriptor()};
      },
      [&] { terminal.suspend(); },
      [&] { terminal.resume(); },
  };
  PosixSystem system(relay, std::vector<std::string>(argv + 1, argv + argc), hooks);
  DosFileSystem files(relay);
  SessionState s(Platform{console, serial, system, files});
  relay.connect([&s](int errorNumber) { raiseError(s, errorNumber); });
  terminal.setTerminationHandler([] { throw ProgramEnd{1}; });

  terminal.start();
  const int status = runUntilProgramEnd(s, [&] {
    runStartupSequence(s);
    runMainLoop(s);
  });
  files.closeAll();
  serial.close();
  terminal.stop();
  // The closing screen or the fatal message stays readable in the shell.
  if (console.shownPage() == 0) std::fputs(CursesTerminal::pageAsText(console, 0).c_str(), stdout);
  return status;
}
