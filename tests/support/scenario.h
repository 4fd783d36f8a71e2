#pragma once
// A whole client session on a scripted keyboard, serial line and clock, with
// the real console model and real files in a temporary directory. Tests read
// like the conversation they check:
//   receive(":bob PRIVMSG #pc :hi"); runLoop(); expectRow(3, "<#pc:bob> hi");
//   typeKeys("hello\r"); runLoop(); expectSent("privmsg #pc hello\r");
// A failed expectation prints the whole screen and everything sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos_file_system.h"
#include "platform/text_console.h"
#include "session/outcomes.h"
#include "session/session_state.h"
#include "support/scripted_platform.h"

namespace yarnwick::testing {

// How a run of client code ended.
enum class RunEnd {
  Returned,         // the code returned normally
  ScriptExhausted,  // it waited for input the script will never deliver
  Restart,          // it raised an error that restarts the main loop
  ProgramEnd,       // the program ended
  Stalled,          // it kept polling without sleeping or reading (a spin)
};

class Scenario {
 public:
  Scenario();
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  // Script.
  void receive(const std::string& line, double at = 0.0);  // the line and CR LF
  void receiveBytes(const std::string& bytes, double at = 0.0);
  void typeKeys(const std::string& keys, double at = 0.0);  // one key per byte
  void pressKey(char scanCode, double at = 0.0);             // an extended key
  // Writes a file into the session's working directory.
  void writeFile(const std::string& relativePath, const std::string& contents);
  std::string readFile(const std::string& relativePath) const;
  std::filesystem::path directory() const { return directory_; }

  // Runs code of the client until the script runs out or the program ends.
  template <typename Body>
  RunEnd run(Body body);
  RunEnd runLoop();  // the main loop, until the script runs out or the program ends

  // The session page as the main loop leaves it after start-up.
  void startSession();

  // Expectations.
  void expectRow(int row, const std::string& text, int page = 1) const;
  void expectSent(const std::string& bytes);  // what was sent since the last expectSent
  void expectNothingSent() { expectSent(""); }
  std::string rowText(int row, int page = 1) const;  // trailing blanks removed
  std::string screen(int page = 1) const;
  std::string sentSoFar() const { return serial.sent(); }
  std::string diagnostics() const;

  FaultRelay relay;
  ScriptClock clock;
  ScriptedKeyboard keyboard{clock};
  TextConsole console{relay, keyboard};
  ScriptedSerialLine serial{relay, clock};
  ScriptedSystem system{relay, clock, keyboard, serial};
  DosFileSystem files;
  SessionState s;
  int exitStatus = -1;  // of the last run that ended the program

 private:
  std::filesystem::path directory_;
  std::size_t sentChecked_ = 0;
};

template <typename Body>
RunEnd Scenario::run(Body body) {
  try {
    body();
  } catch (const ScriptExhausted&) {
    return RunEnd::ScriptExhausted;
  } catch (const ScriptStalled&) {
    return RunEnd::Stalled;
  } catch (const RestartMainLoop&) {
    return RunEnd::Restart;
  } catch (const ProgramEnd& end) {
    exitStatus = end.exitStatus;
    return RunEnd::ProgramEnd;
  }
  return RunEnd::Returned;
}

}  // namespace yarnwick::testing
