#include "commands/help_viewer.h"

#include <algorithm>

#include "session/error_handler.h"
#include "session/keep_alive.h"
#include "session/outcomes.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

constexpr int kLinesPerPage = 23;
constexpr std::string_view kMorePrompt = "--More--";
constexpr std::string_view kPromptErase = "        ";
constexpr std::string_view kEndMessage = "*** Press [Enter] to continue.";

std::string helpPath(const SessionState& s, std::string topic) {
  if (topic.empty() || topic == "?") topic = "topics";
  return s.rc.helpDirectory + "\\" + topic + ".hlp";
}

// Takes one key from the keyboard, waiting as long as it takes.
std::string takeKey(TextConsole& console) {
  for (;;) {
    std::string key = console.readKey();
    if (!key.empty()) return key;
    console.waitForKey();
  }
}

// Shows "--More--" in reverse video below the last text line, takes a key
// and blanks the prompt again. True when the key asks to leave (Q or q).
bool promptForMore(TextConsole& console) {
  const int row = console.cursorRow();
  console.setColors(0, 7);
  console.print(kMorePrompt, false);
  console.locate(row, 1);
  const std::string key = takeKey(console);
  console.setColors(7, 0);
  console.print(kPromptErase, false);
  console.locate(row, 1);
  return key == "Q" || key == "q";
}

// Prints the topic a page at a time. True when the user left at a prompt.
bool pageThrough(SessionState& s) {
  TextConsole& console = s.platform.console;
  FileSystem& files = s.platform.files;
  int linesShown = 0;
  while (!files.atEnd(s.helpFile)) {
    if (linesShown == kLinesPerPage) {
      if (promptForMore(console)) return true;
      linesShown = 0;
    }
    console.print(files.readLine(s.helpFile), true);
    ++linesShown;
  }
  return false;
}

// A topic that never opened leaves no file to close.
void closeHelpFile(SessionState& s) {
  const FileHandle file = s.helpFile;
  s.helpFile = 0;
  armErrorTarget(s, ErrorTarget::ProgramWide);
  if (file != 0) s.platform.files.close(file);
}

void returnToSession(SessionState& s) {
  TextConsole& console = s.platform.console;
  console.selectPages(1, 1);
  console.setWindow(1, 23);
  console.locate(std::max(s.savedRow, 1), 1);
}

// Any fault while a topic is open: back to the session page with a notice.
void leaveAfterFault(SessionState& s, int /*errorNumber*/) {
  closeHelpFile(s);
  returnToSession(s);
  s.platform.console.printLine("*** Help file not found.");
  saveOutputPosition(s);
  throw RestartMainLoop{};
}

}  // namespace

void armHelpFileTarget(SessionState& s) {
  armErrorTarget(s, ErrorTarget::HelpFile, &leaveAfterFault);
}

void showHelp(SessionState& s, std::string topic) {
  TextConsole& console = s.platform.console;
  sendKeepAlive(s);
  console.selectPages(0, 0);
  console.clearWindow();
  // Any fault from here until the file is closed returns to the session
  // page with "*** Help file not found.".
  armHelpFileTarget(s);
  s.helpFile = s.platform.files.openForReading(helpPath(s, std::move(topic)));
  const bool leftAtPrompt = pageThrough(s);
  closeHelpFile(s);
  if (!leftAtPrompt) {
    console.print("", true);
    console.print(kEndMessage, true);
    console.waitForKey();  // the key stays for the line editor
    sendKeepAlive(s);
  }
  returnToSession(s);
}

}  // namespace yarnwick
