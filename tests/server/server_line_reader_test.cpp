#include "server/server_line_reader.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_port.h"
#include "session/error_handler.h"
#include "support/fault_after_reads.h"
#include "support/loopback_listener.h"
#include "support/recorded_faults.h"
#include "support/scenario.h"

namespace yarnwick::testing {
namespace {

// One burst of bytes and the time in seconds on the scripted clock at which it arrives.
struct Arrival {
  std::string bytes;
  double at;
};

struct ReaderCase {
  const char* name;
  std::vector<Arrival> arrivals;
  std::vector<std::optional<std::string>> lines;  // one per call, nullopt for no line
};

const std::string kLongest(32766, 'x');  // with its carriage return, the longest line kept

// The pause limit lies between 0.749 and 0.751 seconds and counts from burst to burst: "PING :x"
// takes 0.9 seconds in all but has no gap above 0.7. Some literals are split because a hex escape
// takes in every hex digit after it, so "\x08b" would be a single escape.
const ReaderCase kReaderCases[] = {
    {"one burst", {{"PING :x\r\n", 0}}, {"PING :x\r"}},
    {"lone line feed", {{"\n", 0}}, {""}},
    {"bell and flow-control bytes vanish, backspace becomes byte 29",
     {{"\x07"
       "a\x08"
       "b\x11\x07\r\n",
       0}},
     {"a\x1D"
      "b\r"}},
    {"tab, form feed, high bytes and inner carriage returns stay",
     {{"a\tb\x0C\xB3\xFF\rc\r\n", 0}},
     {"a\tb\x0C\xB3\xFF\rc\r"}},
    {"line feed in mid-burst ends the line", {{"one\r\ntwo\r\n", 0}}, {"one\r", "two\r"}},
    {"line gathered over bursts", {{"PI", 0}, {"NG :x", 0.2}, {"\r\n", 0.9}}, {"PING :x\r"}},
    {"gap within the poll limit", {{"half", 0}, {"rest\r\n", 0.749}}, {"halfrest\r"}},
    {"gap past the poll limit loses the first half",
     {{"half", 0}, {"rest\r\n", 0.751}},
     {std::nullopt, "rest\r"}},
    {"line without line feed is given up", {{"tail", 0}}, {std::nullopt}},
    {"longest line kept", {{kLongest + "\r\n", 0}}, {kLongest + "\r"}},
    {"longer line dropped up to its line feed",
     {{kLongest + "x\r\nnext\r\n", 0}},
     {std::nullopt, "next\r"}},
    {"longer line stalled before its line feed",
     {{kLongest + "xy", 0}, {"more\r\nnext\r\n", 1.0}},
     {std::nullopt, "more\r", "next\r"}},
};

TEST(ServerLineReader, ByteStreamsGiveLines) {
  for (const ReaderCase& c : kReaderCases) {
    SCOPED_TRACE(c.name);
    Scenario t;
    for (const Arrival& a : c.arrivals) t.receiveBytes(a.bytes, a.at);
    for (const auto& expected : c.lines) {
      // Between calls the main loop sleeps until bytes arrive.
      if (t.serial.bytesWaiting() == 0) t.serial.awaitByte(2.0);
      std::optional<std::string> line;
      ASSERT_EQ(t.run([&] { line = readServerLine(t.s); }), RunEnd::Returned);
      EXPECT_EQ(line, expected);
    }
    // No byte may be left waiting or scheduled, so the listed lines account for the whole stream.
    EXPECT_EQ(t.serial.bytesWaiting(), 0);
    EXPECT_FALSE(t.serial.nextArrivalTime().has_value());
  }
}

// Seven data bits: what a real port delivers of a byte.
std::string withoutTopBits(std::string bytes) {
  // Works on its own copy. Byte B3 becomes 33, the digit 3, and FF becomes 7F; bytes below 80 stay
  // as they are.
  for (char& c : bytes) c = static_cast<char>(c & 0x7F);
  return bytes;
}

// The same streams through a real serial port on a TCP line: the receiver
// takes them in as blocks and the reader's byte reads are served from a
// batch. The cases with gaps need the scripted clock and stay above.
TEST(ServerLineReader, ByteStreamsGiveTheSameLinesThroughARealPort) {
  int cases = 0;
  for (const ReaderCase& c : kReaderCases) {
    const bool timed = std::any_of(c.arrivals.begin(), c.arrivals.end(),
                                   [](const Arrival& a) { return a.at > 0; });
    if (timed) continue;
    SCOPED_TRACE(c.name);
    ++cases;
    RecordedFaults faults;
    ThreadSleep sleep;
    LoopbackListener listener;
    SerialPort port(faults.relay, sleep, [&](std::string_view name) {
      return name == "YARNWICK_COM1" ? listener.destination() : std::string();
    });
    port.open("COM1: 19200,E,7,1,RB32767,RS,DS0");
    const int far = listener.accept();
    ASSERT_GE(far, 0);
    std::string bytes;
    for (const Arrival& a : c.arrivals) bytes += a.bytes;
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t written = ::write(far, bytes.data() + done, bytes.size() - done);
      ASSERT_GT(written, 0);
      done += static_cast<std::size_t>(written);
    }
    Scenario t;
    SessionState s(Platform{t.console, port, t.system, t.files});
    for (const auto& expected : c.lines) {
      if (port.bytesWaiting() == 0) port.awaitByte(5.0);
      std::optional<std::string> line = readServerLine(s);
      if (expected) {
        EXPECT_EQ(line, withoutTopBits(*expected));
      } else {
        EXPECT_EQ(line, std::nullopt);
      }
    }
    EXPECT_EQ(port.bytesWaiting(), 0);
    EXPECT_TRUE(faults.take().empty());
    ::close(far);
  }
  EXPECT_GE(cases, 8);
}

// Ten bytes arrive and the first line takes five with its line feed, so the five bytes of "two"
// and its line end must remain.
TEST(ServerLineReader, BytesBehindTheLineFeedStayForTheNextCall) {
  Scenario t;
  t.receiveBytes("one\r\ntwo\r\n");
  EXPECT_EQ(readServerLine(t.s), "one\r");
  EXPECT_EQ(t.serial.bytesWaiting(), 5);
}

// The bytes are due half a millisecond later, well within the pause limit. The clock still at 0
// proves that the limit applies only once a line has begun, not to an idle port.
TEST(ServerLineReader, NothingWaitingReturnsAtOnceWithoutWaiting) {
  Scenario t;
  t.receiveBytes("later\r\n", 0.0005);
  EXPECT_EQ(readServerLine(t.s), std::nullopt);
  EXPECT_EQ(t.clock.now, 0.0);
  EXPECT_EQ(t.serial.bytesWaiting(), 0);
}

TEST(ServerLineReader, FailedReadAfterOverflowAddsNothingAndGatheringGoesOn) {
  Scenario t;
  t.startSession();
  FaultyLineSession faulty(t, 2, error::kReceiveOverflow);
  // "ab" is read, the third read fails and the handler drops what waits
  // ("c"); the rest of the line arrives afterwards.
  t.receiveBytes("abc");
  t.receiveBytes("def\r\n", 0.01);
  std::optional<std::string> line;
  ASSERT_EQ(t.run([&] { line = readServerLine(faulty.s); }), RunEnd::Returned);
  EXPECT_EQ(line, "abdef\r");
  t.expectRow(1, "*** Communications Buffer Overflow: Some data will be lost.");
}

// The read after "a" fails, yet "b" still arrives in the line: unlike the overflow above, this
// error neither discards the waiting bytes nor prints a message.
TEST(ServerLineReader, LineErrorIsPassedOverSilently) {
  Scenario t;
  t.startSession();
  FaultyLineSession faulty(t, 1, error::kDeviceIoError);
  t.receiveBytes("ab\r\n");
  std::optional<std::string> line;
  ASSERT_EQ(t.run([&] { line = readServerLine(faulty.s); }), RunEnd::Returned);
  EXPECT_EQ(line, "ab\r");
  t.expectRow(1, "");
}

TEST(StripControlBytes, BellsLineFeedsAndXonGoAndBackspacesBecomeCursorLefts) {
  struct Case {
    std::string line;
    std::string kept;
  };
  // Where the first such byte stands matters: the text before it is passed
  // over whole, eight bytes at a time.
  const std::vector<Case> cases = {
      {"\x07x\x08\x08y\n\x11z\x07\n", "x\x1D\x1Dyz"},
      {"hello\x07 there\r", "hello there\r"},
      {"abcdefghij\x08k\r", "abcdefghij\x1Dk\r"},
      {"twelve bytes\x07", "twelve bytes"},
      {"sixteen bytes ab\n\x11\x07", "sixteen bytes ab"},
      {"caf\x82 \x7f\x11 \x1Bz\r", "caf\x82 \x7f \x1Bz\r"},  // other bytes stay
      {"printable throughout", "printable throughout"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.line;
    stripControlBytes(text);
    EXPECT_EQ(text, c.kept) << "line: " << ::testing::PrintToString(c.line);
  }
}

}  // namespace
}  // namespace yarnwick::testing
