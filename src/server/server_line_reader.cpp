#include "server/server_line_reader.h"

#include "base/printable_ascii.h"
#include "base/text_limits.h"

namespace yarnwick {
namespace {

// Polls in a row that found no byte before a stalled line is given up.
constexpr int kIdlePollLimit = 750;
// How long one idle poll waits for a byte, in seconds.
constexpr double kIdlePollWait = 0.001;
// Room for a server's longest line, taken at once so that a line is not
// copied again and again as it grows; a longer one grows as it must.
constexpr std::size_t kUsualLineRoom = 512;

// One byte from the line; none when none waits (after a moment's wait for
// one) or when the read failed.
std::optional<char> takeByte(SerialLine& serial) {
  if (serial.bytesWaiting() == 0) {
    serial.awaitByte(kIdlePollWait);
    return std::nullopt;
  }
  const std::string byte = serial.read(1);
  if (byte.empty()) return std::nullopt;
  return byte[0];
}

}  // namespace

std::optional<std::string> readServerLine(SessionState& s) {
  SerialLine& serial = s.platform.serial;
  if (serial.bytesWaiting() == 0) return std::nullopt;
  std::string accumulator;
  accumulator.reserve(kUsualLineRoom);
  int idlePolls = 0;
  bool overlong = false;
  for (;;) {
    // Most of a line is at hand already and is taken as one run; the bytes
    // are the same that the read below would take one by one.
    if (serial.readRunThrough('\n', accumulator) == 0) {
      const std::optional<char> byte = takeByte(serial);
      if (!byte) {
        if (++idlePolls == kIdlePollLimit) return std::nullopt;
        continue;
      }
      accumulator.push_back(*byte);
    }
    idlePolls = 0;
    const bool ended = accumulator.back() == '\n';
    if (ended) accumulator.pop_back();
    // A line longer than any text is dropped up to its line feed.
    if (accumulator.size() > kLongestText) {
      overlong = true;
      accumulator.resize(kLongestText);
    }
    if (ended) break;
  }
  if (overlong) return std::nullopt;
  stripControlBytes(accumulator);
  return accumulator;
}

void stripControlBytes(std::string& line) {
  // One pass: bells, line feeds and XON are dropped, a backspace becomes a
  // cursor-left that erases nothing. A line is nearly always printable up to
  // its carriage return, and the bytes before that stay as they are.
  std::size_t kept = firstUnprintableAscii(line);
  for (std::size_t i = kept; i < line.size(); ++i) {
    const char byte = line[i];
    if (byte == '\x07' || byte == '\n' || byte == '\x11') continue;
    line[kept++] = byte == '\x08' ? '\x1D' : byte;
  }
  line.resize(kept);
}

}  // namespace yarnwick
