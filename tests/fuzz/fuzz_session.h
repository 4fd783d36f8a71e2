#pragma once
// A session on the scripted keyboard, serial line and clock, for fuzz
// targets: no test framework, files in a private temporary directory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/dos_file_system.h"
#include "platform/text_console.h"
#include "session/error_handler.h"
#include "session/outcomes.h"
#include "session/session_state.h"
#include "support/scripted_platform.h"

namespace yarnwick::fuzzing {

// Takes bytes off the front of the fuzz input.
class InputCursor {
 public:
  InputCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // A short text up to a NUL byte or 24 bytes.
  std::string word() {
    std::string text;
    while (pos_ < size_ && text.size() < 24) {
      const char c = static_cast<char>(data_[pos_++]);
      if (c == '\0') break;
      text += c;
    }
    return text;
  }
  std::string rest() {
    std::string text(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
    pos_ = size_;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

class FuzzSession {
 public:
  FuzzSession();
  ~FuzzSession();
  FuzzSession(const FuzzSession&) = delete;
  FuzzSession& operator=(const FuzzSession&) = delete;

  // Session values taken from the input: nickname, channels, partner...
  void takeSessionValues(InputCursor& input);
  // The session page with its status line, as after start-up.
  void startSession();
  // Runs code until the script runs out or the program ends.
  template <typename Body>
  void run(Body body) {
    try {
      body();
    } catch (const testing::ScriptExhausted&) {
    } catch (const RestartMainLoop&) {
    } catch (const ProgramEnd&) {
    }
  }
  const std::filesystem::path& directory() const { return directory_; }

  FaultRelay relay;
  testing::ScriptClock clock;
  testing::ScriptedKeyboard keyboard{clock};
  TextConsole console{relay, keyboard};
  testing::ScriptedSerialLine serial{relay, clock};
  testing::ScriptedSystem system{relay, clock, keyboard, serial};
  std::filesystem::path directory_;
  DosFileSystem files;
  SessionState s;
};

}  // namespace yarnwick::fuzzing
