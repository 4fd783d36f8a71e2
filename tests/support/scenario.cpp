/*
 * Builds a client session whose keyboard, serial line and clock follow a script, while its files
 * are real ones in a fresh temporary directory. Tests queue input first, then run client code
 * through run(), which turns the exceptions that end a script into a RunEnd, and finally compare
 * the screen and the sent bytes. Session errors arrive through the relay, which the constructor
 * ties to the session state.
 */
#include "support/scenario.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "app/main_loop.h"
#include "session/error_handler.h"
#include "ui/status_line.h"

namespace yarnwick::testing {
namespace {

// mkdtemp overwrites the X's in place, so the pattern must be a writable string, and it then holds
// the name of the directory made.
std::filesystem::path makeDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "yarnwick-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Makes control bytes readable in failure messages: "hi\r" becomes hi\r spelled out, byte 7
// becomes \x07, and a line feed is followed by a real line break. The loop variable is unsigned so
// that bytes from 128 up print as two hex digits rather than sign-extended.
std::string visible(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n\n";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

Scenario::Scenario()
    : files(relay, makeDirectory().string()),
      s(Platform{console, serial, system, files}) {
  // The file system was built on a fresh directory; remember it for cleanup.
  bool missing = false;
  directory_ = files.resolve("", missing);
  // The handler captures this and uses s, so it is connected after s is built.
  relay.connect([this](int errorNumber) { raiseError(s, errorNumber); });
  s.rc.versionLine = "1.00";
  s.rc.serverHost = "irc.tolva.net";
  s.rc.helpDirectory = "help";
  s.rc.logDirectory = "logs";
  s.nickname = "me";
}

Scenario::~Scenario() {
  files.closeAll();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void Scenario::receive(const std::string& line, double at) { receiveBytes(line + "\r\n", at); }

void Scenario::receiveBytes(const std::string& bytes, double at) { serial.arrive(bytes, at); }

void Scenario::typeKeys(const std::string& keys, double at) {
  for (char key : keys) keyboard.press(std::string(1, key), at);
}

void Scenario::pressKey(char scanCode, double at) { keyboard.press(extendedKey(scanCode), at); }

void Scenario::writeFile(const std::string& relativePath, const std::string& contents) {
  const std::filesystem::path path = directory_ / relativePath;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Scenario::readFile(const std::string& relativePath) const {
  std::ifstream in(directory_ / relativePath, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void Scenario::startSession() {
  console.selectPages(1, 1);
  console.setColors(7, 0);
  console.clearWindow();
  s.mainLoopStarted = true;
  redrawStatusLine(s);
}

RunEnd Scenario::runLoop() {
  return run([this] { runMainLoop(s); });
}

std::string Scenario::rowText(int row, int page) const {
  std::string text = console.rowText(page, row);
  // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string Scenario::screen(int page) const {
  std::ostringstream out;
  out << "page " << page << " (active " << console.activePage() << ", shown "
      << console.shownPage() << ", cursor " << console.cursorRow(page) << ","
      << console.cursorColumn(page) << ")\n";
  for (int row = 1; row <= TextConsole::kRows; ++row) {
    char label[8];
    std::snprintf(label, sizeof label, "%2d|", row);
    out << label << visible(console.rowText(page, row)) << "|\n";
  }
  return out.str();
}

std::string Scenario::diagnostics() const {
  return screen(1) + screen(0) + "sent:\n" + visible(serial.sent()) + "\n";
}

void Scenario::expectRow(int row, const std::string& text, int page) const {
  EXPECT_EQ(rowText(row, page), text) << "row " << row << " of page " << page << "\n"
                                      << diagnostics();
}

void Scenario::expectSent(const std::string& bytes) {
  const std::string fresh = serial.sent().substr(sentChecked_);
  // The mark moves before the comparison, so a mismatch is not reported again by the next check.
  sentChecked_ = serial.sent().size();
  EXPECT_EQ(visible(fresh), visible(bytes)) << diagnostics();
}

}  // namespace yarnwick::testing
