#include "platform/serial_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/embedded_node_far_end.h"
#include "support/loopback_listener.h"
#include "support/pseudo_terminal.h"
#include "support/reading_guest.h"
#include "support/recorded_faults.h"

namespace yarnwick {
namespace {

using testing::LoopbackListener;
using testing::Pty;
using testing::RecordedFaults;

// Options the port accepts, so an open that fails with them must fail because of the destination.
const std::string kOptions2400 = "COM1: 2400,E,7,1,RB32767,RS,DS0";
const std::string kNoCarrier = "\r\nNO CARRIER\r\n";
// The limit for a wait, not a delay: a wait that succeeds ends at once, so a larger value costs
// time only when a test fails.
constexpr int kPatienceMilliseconds = 5000;

// The returned function owns its map, so it stays valid after the caller's map is gone. A name not
// in the map gives an empty string, just as a variable set to nothing would.
SerialPort::Environment environmentOf(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](std::string_view name) {
    auto it = variables.find(std::string(name));
    return it == variables.end() ? std::string() : it->second;
  };
}

// True also when the other side has hung up, because poll reports that without being asked.
// readFrom depends on this to reach the read that returns the end.
bool readable(int fd, int milliseconds) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, milliseconds) == 1;
}

// Reads from a descriptor until n bytes or the end came, each wait bounded.
std::string readFrom(int fd, std::size_t n) {
  std::string got;
  std::array<char, 4096> block{};
  while (got.size() < n && readable(fd, kPatienceMilliseconds)) {
    // Takes no more than is still missing, so bytes after the first n stay in the descriptor for a
    // later read.
    const ssize_t r = ::read(fd, block.data(), std::min(block.size(), n - got.size()));
    // A socket closed by its peer gives 0 here; a pty master whose slave side is closed gives an
    // error. Both count as the end, and what came before is returned.
    if (r <= 0) break;
    got.append(block.data(), static_cast<std::size_t>(r));
  }
  return got;
}

// One write may take only part of the bytes, so it goes on from where the last one stopped. On a
// failed write the assertion leaves this function but not the caller.
void writeTo(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(w, 0);
    done += static_cast<std::size_t>(w);
  }
}

// Tries about once a millisecond and once more after the last sleep, so a condition that turns
// true during that sleep still counts.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < kPatienceMilliseconds; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return condition();
}

// Every use of a port that is not open fails with 52; counting, waiting and
// the wake descriptor answer without a fault.
void expectEveryUseRaises52(SerialPort& port, RecordedFaults& faults) {
  // Drops faults left by the caller, so the checks below see only their own.
  faults.take();
  EXPECT_EQ(port.bytesWaiting(), 0);
  EXPECT_EQ(port.wakeDescriptor(), -1);
  EXPECT_FALSE(port.awaitByte(0));
  EXPECT_TRUE(faults.take().empty());
  EXPECT_EQ(port.read(1), "");
  EXPECT_EQ(faults.take(), std::vector<int>{52});
  port.sendLine("nick joe");
  EXPECT_EQ(faults.take(), std::vector<int>{52});
  port.sendText("x");
  EXPECT_EQ(faults.take(), std::vector<int>{52});
  port.transmitSpace();
  EXPECT_EQ(faults.take(), std::vector<int>{52});
}

TEST(SerialPortOpen, AnOpenThatFailsLeavesAPortWhoseEveryUseRaises52) {
  Pty pty;
  const std::string refusedTcp = LoopbackListener().destination();  // no longer listening
  struct Case {
    std::string destination;
    std::string optionText;
    int errorNumber;
  };
  const Case cases[] = {
      {pty.slavePath(), "COM1: 2401,E,7,1,RB32767,RS,DS0", 64},
      {pty.slavePath(), "COM1: 2400,N,8,1,RB32767,RS,DS0", 64},
      {pty.slavePath(), "COM3: 2400,E,7,1,RB32767,RS,DS0", 68},
      {"/nonexistent/ttyS0", kOptions2400, 68},
      {"/", kOptions2400, 68},  // a directory is no device
      {refusedTcp, kOptions2400, 68},
      {"tcp:127.0.0.1", kOptions2400, 68},
      {"tcp::6667", kOptions2400, 68},
      {"", kOptions2400, 68},  // unset, and no maker for a local far end was handed in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination + " " + c.optionText);
    RecordedFaults faults;
    ThreadSleep sleep;
    SerialPort port(faults.relay, sleep, environmentOf({{"YARNWICK_COM1", c.destination}}));
    port.open(c.optionText);
    EXPECT_EQ(faults.take(), std::vector<int>{c.errorNumber});
    expectEveryUseRaises52(port, faults);
  }
}

TEST(SerialPortOpen, EachPortLeadsWhereItsOwnVariableSays) {
  Pty pty;
  RecordedFaults faults;
  ThreadSleep sleep;
  SerialPort port(
      faults.relay, sleep,
      environmentOf({{"YARNWICK_COM1", pty.slavePath()}, {"YARNWICK_COM2", "/nonexistent/ttyS1"}}));
  port.open("COM2: 2400,E,7,1,RB32767,RS,DS0");
  EXPECT_EQ(faults.take(), std::vector<int>{68});
  port.open(kOptions2400);
  EXPECT_TRUE(faults.take().empty());
  port.sendLine("on port 1");
  EXPECT_EQ(readFrom(pty.master(), 10), "on port 1\r");
}

TEST(SerialPortOpen, AnUnsetVariableLeadsToTheEmbeddedNode) {
  for (int portNumber : {1, 2}) {
    RecordedFaults faults;
    ThreadSleep sleep;
    std::vector<std::string> asked;
    SerialPort port(
        faults.relay, sleep,
        [&](std::string_view name) {
          asked.emplace_back(name);
          return std::string();
        },
        startEmbeddedNode);
    port.open("COM" + std::to_string(portNumber) + ": 1200,E,7,1,RB32767,RS,DS0");
    EXPECT_TRUE(faults.take().empty());
    EXPECT_EQ(asked, (std::vector<std::string>{"YARNWICK_COM" + std::to_string(portNumber),
                                               "YARNWICK_NODE_OPTIONS"}));
    EXPECT_GE(port.wakeDescriptor(), 0);
    EXPECT_EQ(port.transmitSpace(), 512);
    port.sendLine("ATDT5551234");
    EXPECT_EQ(port.transmitSpace(), 512);
    EXPECT_TRUE(faults.take().empty());
  }
}

// The far end of a local line reads only in the port's own sleeps: a send
// larger than the line holds must let it read while it waits for room.
TEST(SerialPortOpen, ASendLargerThanTheLocalLineHoldsReachesAFarEndServedInTheSleeps) {
  RecordedFaults faults;
  ThreadSleep sleep;
  testing::ReadingGuest* farEnd = nullptr;
  SerialPort port(faults.relay, sleep, environmentOf({}), [&](int fd, int, const std::string&) {
    auto made = std::make_unique<testing::ReadingGuest>(fd);
    made->ownsFd = true;
    farEnd = made.get();
    return made;
  });
  port.open(kOptions2400);
  ASSERT_TRUE(faults.take().empty());
  ASSERT_NE(farEnd, nullptr);
  const std::string text(std::size_t{4} * 1024 * 1024, 'a');
  port.sendText(text);
  EXPECT_TRUE(faults.take().empty());
  // What the line still holds reaches the far end in the next sleeps.
  for (int turn = 0; turn < 100 && farEnd->heard.size() < text.size(); ++turn) {
    port.awaitByte(0.01);
  }
  EXPECT_EQ(farEnd->heard.size(), text.size());
  port.close();
}

TEST(SerialPortOpen, ClosingEndsEveryUse) {
  Pty pty;
  RecordedFaults faults;
  ThreadSleep sleep;
  SerialPort port(faults.relay, sleep, environmentOf({{"YARNWICK_COM1", pty.slavePath()}}));
  port.open(kOptions2400);
  ASSERT_TRUE(faults.take().empty());
  port.close();
  expectEveryUseRaises52(port, faults);
}

TEST(SerialPortDevice, IsSetUpRawWithOneStopBitNoFlowControlAndTheSpeed) {
  struct Case {
    std::string optionText;
    speed_t speed;
  };
  const Case cases[] = {
      {"COM1: 2400,E,7,1,RB32767,RS,DS0", B2400},
      {"COM1: 75,E,7,1,RB32767,RS,DS0", B75},
      {"COM1: 19200,E,7,1,RB32767,RS,DS0", B19200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.optionText);
    Pty pty;
    RecordedFaults faults;
    ThreadSleep sleep;
    SerialPort port(faults.relay, sleep, environmentOf({{"YARNWICK_COM1", pty.slavePath()}}));
    port.open(c.optionText);
    EXPECT_TRUE(faults.take().empty());
    termios settings{};
    ASSERT_EQ(::tcgetattr(pty.master(), &settings), 0);
    // A pty always keeps 8 data bits without parity, so the 7-bit framing
    // shows only in the bytes (see the tests below); the rest of the setup
    // shows here.
    EXPECT_EQ(settings.c_cflag & (PARODD | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(settings.c_cflag & CLOCAL, 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | INPCK | ISTRIP), 0u);
    EXPECT_EQ(settings.c_oflag & OPOST, 0u);
    EXPECT_EQ(::cfgetospeed(&settings), c.speed);
    EXPECT_EQ(::cfgetispeed(&settings), c.speed);
  }
}

// The far end of an open port: the master side of a pty or a TCP peer.
enum class Transport { Pty, Tcp };

class FarEnd : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    const bool viaPty = GetParam() == Transport::Pty;
    port_ = std::make_unique<SerialPort>(
        faults_.relay, sleep_,
        environmentOf({{"YARNWICK_COM1", viaPty ? pty_.slavePath() : listener_.destination()}}));
    port_->open(kOptions2400);
    ASSERT_TRUE(faults_.take().empty());
    far_ = viaPty ? pty_.master() : listener_.accept();
    ASSERT_GE(far_, 0);
  }
  void TearDown() override {
    port_.reset();
    if (GetParam() == Transport::Tcp && far_ >= 0) ::close(far_);
  }
  void farEndGoes() {
    if (GetParam() == Transport::Pty) {
      pty_.closeMaster();
    } else {
      ::close(far_);
    }
    far_ = -1;
  }

  RecordedFaults faults_;
  ThreadSleep sleep_;
  Pty pty_;
  LoopbackListener listener_;
  std::unique_ptr<SerialPort> port_;
  int far_ = -1;
};

TEST_P(FarEnd, BytesGoBothWaysInOrderAndLoseTheirTopBit) {
  port_->sendLine("one");
  port_->sendText("two\xC1\x80z\xFF");
  port_->sendLine("three");
  // The length is given because the text holds a zero byte: 4 for "one\r", 7 for the middle part,
  // 6 for "three\r". Without their top bits C1 becomes 41, the letter A, 80 becomes 0 and FF
  // becomes 7F.
  EXPECT_EQ(readFrom(far_, 17), std::string("one\rtwoA\0z\x7Fthree\r", 17));
  EXPECT_EQ(port_->transmitSpace(), 512);

  // E8 and E9 without their top bits are 68 and 69, "hi". With the line end that is 4 bytes, and
  // the second line has 12, hence the 16 awaited.
  writeTo(far_, "\xE8\xE9\r\n:x PING :y\r\n");
  ASSERT_TRUE(eventually([&] { return port_->bytesWaiting() == 16; }));
  EXPECT_EQ(port_->read(4), "hi\r\n");
  EXPECT_EQ(port_->read(12), ":x PING :y\r\n");
  EXPECT_EQ(port_->bytesWaiting(), 0);
  EXPECT_TRUE(faults_.take().empty());
}

// The descriptor to wait on is asked for anew before each wait: a line
// read when asked waits on the line itself while its buffer is empty.
TEST_P(FarEnd, TheWakeDescriptorPollsReadableWhileBytesWait) {
  ASSERT_GE(port_->wakeDescriptor(), 0);
  EXPECT_FALSE(readable(port_->wakeDescriptor(), 0));
  EXPECT_FALSE(port_->awaitByte(0.01));
  writeTo(far_, "ab");
  EXPECT_TRUE(readable(port_->wakeDescriptor(), kPatienceMilliseconds));
  EXPECT_TRUE(port_->awaitByte(kPatienceMilliseconds / 1000.0));
  EXPECT_TRUE(readable(port_->wakeDescriptor(), 0));
  // awaitByte promises one byte only, so the second is awaited before the reads.
  ASSERT_TRUE(eventually([&] { return port_->bytesWaiting() == 2; }));
  EXPECT_EQ(port_->read(1), "a");
  // "b" may already have moved from the line into the port's buffer, yet the descriptor must still
  // poll readable, or a caller would sleep with a byte waiting.
  EXPECT_TRUE(readable(port_->wakeDescriptor(), 0));
  EXPECT_EQ(port_->read(1), "b");
  EXPECT_FALSE(readable(port_->wakeDescriptor(), 0));
  EXPECT_FALSE(port_->awaitByte(0));
}

// A run is taken from the bytes a read took in with it, up to and including
// its stop byte; the wake stays up while any of them wait and goes down with
// the last, whether a run or a read took it.
TEST_P(FarEnd, ARunEndsAtItsStopByteAndTheWakeGoesWithTheLastByteAtHand) {
  for (const bool lastByRun : {false, true}) {
    SCOPED_TRACE(lastByRun ? "the last byte in a run" : "the last byte read alone");
    writeTo(far_, "ab\ncd\n");
    ASSERT_TRUE(eventually([&] { return port_->bytesWaiting() == 6; }));
    std::string into = ">";
    EXPECT_EQ(port_->readRunThrough('\n', into), 0u);  // nothing taken in yet
    EXPECT_EQ(port_->read(1), "a");
    EXPECT_EQ(port_->readRunThrough('\n', into), 2u);
    EXPECT_EQ(into, ">b\n");
    EXPECT_EQ(port_->bytesWaiting(), 3);
    EXPECT_EQ(port_->read(1), "c");
    EXPECT_EQ(port_->read(1), "d");
    EXPECT_TRUE(readable(port_->wakeDescriptor(), 0));
    if (lastByRun) {
      EXPECT_EQ(port_->readRunThrough('\n', into), 1u);
      EXPECT_EQ(into, ">b\n\n");
    } else {
      EXPECT_EQ(port_->read(1), "\n");
    }
    EXPECT_EQ(port_->bytesWaiting(), 0);
    EXPECT_FALSE(readable(port_->wakeDescriptor(), 0));
    EXPECT_EQ(port_->readRunThrough('\n', into), 0u);
  }
  EXPECT_TRUE(faults_.take().empty());
}

TEST_P(FarEnd, WhenTheFarEndGoesTheLineDeliversNoCarrierOnce) {
  writeTo(far_, "bye\r\n");
  // The bytes are counted in before the far end goes, so its going cannot overtake them.
  ASSERT_TRUE(eventually([&] { return port_->bytesWaiting() == 5; }));
  farEndGoes();
  ASSERT_TRUE(eventually([&] { return port_->linkEnded(); }));
  // 5 bytes and the 14 of the message make 19: the message queues behind unread data and does not
  // replace it.
  EXPECT_EQ(port_->bytesWaiting(), static_cast<int>(5 + kNoCarrier.size()));
  EXPECT_EQ(port_->read(5), "bye\r\n");
  EXPECT_EQ(port_->read(static_cast<int>(kNoCarrier.size())), kNoCarrier);
  EXPECT_EQ(port_->bytesWaiting(), 0);
  // What is sent to a line without carrier is lost without a fault.
  port_->sendLine("quit");
  EXPECT_EQ(port_->bytesWaiting(), 0);
  EXPECT_TRUE(faults_.take().empty());
}

// A byte read alone takes the bytes behind it out of the buffer as well;
// those the program had not read when the line was closed are gone with
// the connection: the closed port does not hand them out, nor does the
// next opening.
TEST_P(FarEnd, BytesLeftUnreadAtAClosingDoNotComeFromTheNextOpening) {
  writeTo(far_, "abc\r\n");
  ASSERT_TRUE(eventually([&] { return port_->bytesWaiting() == 5; }));
  EXPECT_EQ(port_->read(1), "a");
  port_->close();
  EXPECT_EQ(port_->read(1), "");
  EXPECT_EQ(faults_.take(), std::vector<int>{52});
  port_->open(kOptions2400);
  ASSERT_TRUE(faults_.take().empty());
  if (GetParam() == Transport::Tcp) {
    ::close(far_);
    far_ = listener_.accept();
    ASSERT_GE(far_, 0);
  }
  EXPECT_EQ(port_->bytesWaiting(), 0);
  writeTo(far_, "x\r\n");
  ASSERT_TRUE(eventually([&] { return port_->bytesWaiting() == 3; }));
  EXPECT_EQ(port_->read(3), "x\r\n");
  EXPECT_TRUE(faults_.take().empty());
}

INSTANTIATE_TEST_SUITE_P(Transports, FarEnd, ::testing::Values(Transport::Pty, Transport::Tcp),
                         [](const ::testing::TestParamInfo<Transport>& transport) {
                           return transport.param == Transport::Pty ? "Pty" : "Tcp";
                         });

// What only a TCP peer shows.
class TcpPeer : public FarEnd {};

// A derived fixture needs its own instantiation; the tests written for FarEnd are not run again by
// it.
INSTANTIATE_TEST_SUITE_P(Tcp, TcpPeer, ::testing::Values(Transport::Tcp));

// The values step by 7 and wrap: 0, 7, 14 up to 252, then 3. All 256 byte values occur, half of
// them with the top bit set, and neighbours always differ, so a change of order shows.
std::string floodOf(std::size_t size) {
  std::string flood(size, '\0');
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i * 7 % 256);
  return flood;
}

std::string withoutTopBits(std::string bytes) {
  for (char& c : bytes) c = static_cast<char>(c & 0x7F);
  return bytes;
}

// A program at the far end of a socket waits while the buffer is full, so
// a burst larger than the buffer arrives whole.
TEST_P(TcpPeer, ABurstLargerThanTheBufferWaitsForRoomAndLosesNothing) {
  const std::string flood = floodOf(3 * SerialLine::kReceiveBufferSize + 100);
  // The writes can block until the port makes room, so they need a thread of their own while this
  // one reads.
  std::thread writer([&] {
    writeTo(far_, flood);
    ::close(far_);
  });
  // Nothing is read until the buffer is full, so the test is sure to meet that state.
  ASSERT_TRUE(eventually([&] { return port_->bytesWaiting() == SerialLine::kReceiveBufferSize; }));
  std::string received;
  while (received.size() < flood.size()) {
    const int waiting = port_->bytesWaiting();
    if (waiting > 0) {
      // Capped at what the flood still lacks, because the message about the lost carrier may
      // already wait behind its last bytes.
      received +=
          port_->read(std::min<int>(waiting, static_cast<int>(flood.size() - received.size())));
    } else {
      port_->awaitByte(1.0);
    }
    ASSERT_TRUE(faults_.take().empty());
    ASSERT_LE(static_cast<int>(received.size()), static_cast<int>(flood.size()));
  }
  writer.join();
  // Set only after the join, since the writer uses far_ until then and has closed it.
  far_ = -1;
  // Compared inside EXPECT_TRUE, so a mismatch does not print both long strings.
  EXPECT_TRUE(received == withoutTopBits(flood));
  ASSERT_TRUE(
      eventually([&] { return port_->bytesWaiting() == static_cast<int>(kNoCarrier.size()); }));
  EXPECT_EQ(port_->read(static_cast<int>(kNoCarrier.size())), kNoCarrier);
}

TEST_P(TcpPeer, ClosingSendsWhatWaitsAndThenHangsUp) {
  port_->sendText("QUIT :gone\r");
  port_->close();
  EXPECT_EQ(readFrom(far_, 100), "QUIT :gone\r");  // up to the end of the connection
  expectEveryUseRaises52(*port_, faults_);
}

TEST_P(TcpPeer, ThePortClosesAsItGoes) {
  port_->sendLine("quit");
  // Nothing calls close() here: destroying the port must by itself send the waiting line and end
  // the connection.
  port_.reset();
  EXPECT_EQ(readFrom(far_, 100), "quit\r");
}

}  // namespace
}  // namespace yarnwick
