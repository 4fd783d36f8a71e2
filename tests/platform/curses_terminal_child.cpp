// The program the tmux test of the terminal front end runs in its window:
//   curses_terminal_child KEY_FILE
// It draws a page and writes every key it reads, one per line in hex, to
// the key file (acting on s, w and !, see below), until SIGTERM arrives;
// then it restores the terminal and prints page 0 on the normal screen, as
// the program does on its way out.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "platform/curses_terminal.h"
#include "platform/text_console.h"

namespace {

using yarnwick::CursesTerminal;
using yarnwick::FaultRelay;
using yarnwick::TextConsole;

std::string hexKey(const std::string& key) {
  std::string out;
  for (unsigned char c : key) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", c);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

struct Terminated {};

void drawPage(TextConsole& console) {
  console.print("glyphs \x01\xB3\xDB caf\x82 esc \x1b[31mred", true);
  console.setColors(0, 7);
  console.print("REVERSE", false);
  console.setColors(7, 0);
  console.locate(25, 75);
  console.print("last!", false);
}

// After the key w: the sleep ends for bytes on another descriptor (as the
// serial line's), and not while it has none. Empty when it behaves so.
std::string sleepOnAnotherDescriptor(CursesTerminal& terminal) {
  int ends[2];
  if (::pipe(ends) != 0) return " no-pipe";
  std::string faults;
  if (terminal.sleepUntilInput(50, ends[0])) faults += " woken-by-nothing";
  [[maybe_unused]] const ssize_t written = ::write(ends[1], "x", 1);
  if (!terminal.sleepUntilInput(5000, ends[0])) faults += " not-woken-by-the-other";
  ::close(ends[0]);
  ::close(ends[1]);
  return faults;
}

// After the key s: seven lines into the five rows 10 to 14, a frame each,
// so that the window scrolls on the terminal frame by frame; rows 10 to 13
// end up holding "scroll 4" to "scroll 7" and row 14 is blank.
void scrollAWindow(CursesTerminal& terminal, TextConsole& console) {
  console.setWindow(10, 14);
  console.locate(14, 1);
  for (int i = 1; i <= 7; ++i) {
    console.print("scroll " + std::to_string(i), true);
    terminal.flush();
  }
  console.setWindow(1, 25);
}

// Notes each key and whether the sleep woke for it, until the termination
// handler throws.
void noteKeys(CursesTerminal& terminal, TextConsole& console, std::ofstream& keys) {
  for (int i = 0; i < 40; ++i) {
    terminal.waitForKey();
    // The program's sleep ends at once while a key waits, and only then.
    const bool woken = terminal.sleepUntilInput(100, -1);
    const std::optional<std::string> key = terminal.pollKey();
    const bool stillWoken = terminal.sleepUntilInput(0, -1);
    keys << (key ? hexKey(*key) : "none") << (woken ? "" : " not-woken")
         << (stillWoken ? " still-woken" : "")
         << (key == "w" ? sleepOnAnotherDescriptor(terminal) : "") << "\n"
         << std::flush;
    if (key == "s") scrollAWindow(terminal, console);
    if (key == "!") {  // a shell command's turn on the normal screen
      terminal.suspend();
      std::fputs("SHELL COMMAND RAN\n", stdout);
      std::fflush(stdout);
      terminal.resume();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: curses_terminal_child KEY_FILE\n", stderr);
    return 2;
  }
  ::alarm(60);  // bounds the child's life should the test driving it fail to end it
  FaultRelay relay;
  yarnwick::ThreadSleep sleep;
  CursesTerminal terminal(sleep);
  TextConsole console(relay, terminal);
  std::ofstream keys(argv[1]);
  terminal.setTerminationHandler([&](int) {
    keys << "terminated\n" << std::flush;
    throw Terminated{};
  });
  terminal.start();
  terminal.attach(console);
  drawPage(console);
  try {
    noteKeys(terminal, console, keys);
  } catch (const Terminated&) {
  }
  terminal.stop();
  terminal.stop();
  std::fputs(CursesTerminal::pageAsText(console, 0).c_str(), stdout);
  return 0;
}
