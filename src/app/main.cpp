// The composition root: binds the session to the terminal, the serial port
// and the operating system, runs the program, and puts the terminal back.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/command_arguments.h"
#include "app/embedded_node_far_end.h"
#include "app/main_loop.h"
#include "app/program_end.h"
#include "app/text_after_end.h"
#include "platform/curses_terminal.h"
#include "platform/dos_file_system.h"
#include "platform/posix_system.h"
#include "platform/serial_port.h"
#include "platform/text_console.h"
#include "platform/thread_sleep.h"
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
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (const std::optional<std::string> answer = informationRequested(arguments)) {
    std::fputs(answer->c_str(), stdout);
    return exitCode(ExitStatus::Quit);
  }

  FaultRelay relay;
  // The embedded node is served in the sleeps of this one thread.
  ThreadSleep sleep;
  CursesTerminal terminal(sleep);
  TextConsole console(relay, terminal);
  terminal.attach(console);
  SerialPort serial(relay, sleep, environmentValue, startEmbeddedNode);
  serial.setBeforeWait([&] {
    terminal.serviceSignals();
    terminal.flushIfDue();
  });
  PosixSystemHooks hooks{
      [&](int timeoutMs) { return terminal.sleepUntilInput(timeoutMs, serial.wakeDescriptor()); },
      [&] { terminal.suspend(); },
      [&] { terminal.resume(); },
      &sleep,
  };
  PosixSystem system(relay, arguments, hooks);
  DosFileSystem files(relay);
  SessionState s(Platform{console, serial, system, files});
  relay.connect([&s](int errorNumber) { raiseError(s, errorNumber); });
  terminal.setTerminationHandler([](int signalNumber) { throw ProgramEnd{128 + signalNumber}; });

  try {
    terminal.start();
  } catch (const std::runtime_error& fault) {
    std::fprintf(stderr, "yarnwick: %s\n", fault.what());
    return exitCode(ExitStatus::TerminalUnusable);
  }
  const int status = runUntilProgramEnd(s, [&] {
    runStartupSequence(s);
    runMainLoop(s);
  });
  files.closeAll();
  serial.close();
  terminal.stop();
  // The closing screen or the fatal message stays readable in the shell,
  // below the last of the conversation when the end was not the user's.
  std::fputs(textLeftAfterEnd(console, status).c_str(), stdout);
  return status;
}
