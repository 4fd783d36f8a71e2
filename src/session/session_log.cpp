#include "session/session_log.h"

#include <string>

namespace yarnwick {
namespace {

constexpr std::string_view kLogFileName = "\\IRC.LOG";

// A mark with the date, two blanks and the time.
std::string markLine(SessionState& s, std::string_view label) {
  std::string line(label);
  line += s.platform.system.dateText();
  line += "  ";
  line += s.platform.system.timeText();
  return line;
}

void startRecording(SessionState& s) {
  const std::string path = s.rc.logDirectory + std::string(kLogFileName);
  s.logFile = s.platform.files.openForAppending(path);
  // The open has been reported by the error handler; a recording with no
  // file behind it would report the same fault again for every line.
  if (s.logFile == 0) return;
  // A full disk here closes the file and leaves recording off.
  s.platform.files.writeLine(s.logFile, markLine(s, "Recording began: "));
  s.recordingFlag = true;
}

void stopRecording(SessionState& s) {
  s.platform.files.writeLine(s.logFile, markLine(s, "Recording ended: "));
  const FileHandle file = s.logFile;
  s.logFile = 0;
  s.platform.files.close(file);
  s.recordingFlag = false;
}

}  // namespace

void toggleRecording(SessionState& s) {
  if (!s.recordingFlag) {
    startRecording(s);
  } else {
    stopRecording(s);
  }
}

void copyLogLine(SessionState& s, std::string_view text) {
  s.platform.files.writeLine(s.logFile, text);
}

}  // namespace yarnwick
