#include "startup/startup_sequence.h"

#include <string>

#include "session/error_handler.h"
#include "session/identity.h"
#include "startup/config_file.h"
#include "startup/connection_script.h"

namespace yarnwick {
namespace {

constexpr int kPromptRow = 12;
constexpr std::string_view kNicknamePrompt = "IRC Nickname: ";
constexpr std::string_view kNicknameRejected = "*** No spaces or colons allowed.";
// Even parity, 7 data bits, 1 stop bit, the largest receive buffer, RTS
// left low and DSR not watched.
constexpr std::string_view kPortOptions = ",E,7,1,RB32767,RS,DS0";

// The nickname from the environment outranks the one from the command line.
void takeNicknameFromEnvironment(SessionState& s) {
  std::string nickname = s.platform.system.environment("IRCNICK");
  if (!nickname.empty()) s.nickname = std::move(nickname);
}

bool acceptableNickname(const std::string& nickname) {
  return nickname.find_first_of(" :") == std::string::npos;
}

// Asks on page 0 until an acceptable nickname is typed; blanks and colons
// would break the protocol lines the nickname goes into. The page is
// cleared before each prompt, and a rejection is shown again below the new
// prompt so that it can be read while the next answer is typed.
void promptForNickname(SessionState& s) {
  TextConsole& console = s.platform.console;
  bool rejected = false;
  while (s.nickname.empty()) {
    console.clearWindow();
    if (rejected) {
      console.locate(kPromptRow + 1, 1);
      console.print(kNicknameRejected, true);
    }
    console.locate(kPromptRow, 1);
    s.nickname = console.readTypedLine(kNicknamePrompt);
    rejected = !acceptableNickname(s.nickname);
    if (rejected) {
      console.print(kNicknameRejected, true);
      s.nickname.clear();
    }
  }
}

// Page 1 holds the chat screen for the rest of the session.
void enterSessionPage(SessionState& s) {
  TextConsole& console = s.platform.console;
  console.selectPages(1, 1);
  console.setColors(7, 0);
  console.setBorder(0);
  console.clearWindow();
}

// A port that does not open is reported and start-up goes on regardless.
void openSerialPort(SessionState& s) {
  const std::string optionText =
      "COM" + s.rc.portNumber + ": " + s.rc.speed + std::string(kPortOptions);
  s.platform.serial.open(optionText);
}

void printBanner(SessionState& s) {
  TextConsole& console = s.platform.console;
  console.print(std::string(kTitleText) + std::string(kBuildDate), true);
  console.print(kNoticeText, true);
  console.print("", true);
}

}  // namespace

void runStartupSequence(SessionState& s) {
  s.commandTail = s.platform.system.commandTail();
  s.nickname = s.commandTail;
  armErrorTarget(s, ErrorTarget::ProgramWide);
  readConfigFile(s, "ircrc");
  takeNicknameFromEnvironment(s);
  promptForNickname(s);
  enterSessionPage(s);
  openSerialPort(s);
  printBanner(s);
  runConnectionScript(s);
}

}  // namespace yarnwick
