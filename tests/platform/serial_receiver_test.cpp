#include "platform/serial_receiver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>

#include "platform/byte_ring.h"

namespace yarnwick {
namespace {

TEST(ByteRing, KeepsOrderAcrossTheWrapAndRefusesWhatDoesNotFit) {
  ByteRing ring(5);
  EXPECT_EQ(ring.put("abc"), 3u);
  EXPECT_EQ(ring.take(2), "ab");
  EXPECT_EQ(ring.put("defgh"), 4u);  // room for four: "c" is still there
  EXPECT_EQ(ring.room(), 0u);
  EXPECT_EQ(ring.put("x"), 0u);
  EXPECT_EQ(ring.take(3), "cde");
  EXPECT_EQ(ring.put("ij"), 2u);
  EXPECT_EQ(ring.size(), 4u);
  EXPECT_EQ(ring.take(10), "fgij");
  EXPECT_EQ(ring.size(), 0u);
  EXPECT_EQ(ring.take(1), "");
}

// Waits, boundedly, until the receiver holds the given count.
bool waitForCount(SerialReceiver& receiver, int count) {
  for (int i = 0; i < 5000; ++i) {
    if (receiver.waiting() == count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class LinePair : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_.data()), 0); }
  void TearDown() override {
    for (int fd : ends_) {
      if (fd >= 0) ::close(fd);
    }
  }
  int nearEnd() const { return ends_[0]; }
  ThreadSleep sleep_;
  void farSends(const std::string& bytes) {
    ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  std::array<int, 2> ends_{-1, -1};
};

TEST_F(LinePair, AReadLargerThanTheBufferIsServedAsItFills) {
  SerialReceiver receiver(nearEnd(), 8, SerialReceiver::WhenFull::Drop, sleep_);
  farSends("abcdefgh");
  ASSERT_TRUE(waitForCount(receiver, 8));
  // The rest is sent only once the read has emptied the full buffer.
  std::thread farEnd([&] {
    if (waitForCount(receiver, 0)) farSends("ijkl");
  });
  const SerialReceiver::Taken taken = receiver.take(12);
  farEnd.join();
  EXPECT_EQ(taken.fault, 0);
  EXPECT_EQ(taken.bytes, "abcdefghijkl");
}

// As on a serial port, what a full buffer cannot take is lost and the next
// read reports the loss.
TEST_F(LinePair, DroppingBytesThatFindTheBufferFullRaises69AtTheNextRead) {
  SerialReceiver receiver(nearEnd(), 8, SerialReceiver::WhenFull::Drop, sleep_);
  farSends("abcdefgh");
  ASSERT_TRUE(waitForCount(receiver, 8));
  farSends("ijkl");
  // The dropped bytes leave no trace but the fault; wait until the line
  // holds nothing unread.
  int unread = 1;
  for (int i = 0; i < 400 && unread > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(::ioctl(nearEnd(), FIONREAD, &unread), 0);
  }
  ASSERT_EQ(unread, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the block read is delivered
  const SerialReceiver::Taken first = receiver.take(1);
  EXPECT_EQ(first.fault, 69);
  EXPECT_EQ(first.bytes, "");
  const SerialReceiver::Taken rest = receiver.take(8);
  EXPECT_EQ(rest.fault, 0);
  EXPECT_EQ(rest.bytes, "abcdefgh");
}

// A receiver that holds back leaves what does not fit with the far end, so
// nothing is lost however much arrives at once.
TEST_F(LinePair, HoldingBackKeepsEveryByteOfABurstLargerThanTheBuffer) {
  SerialReceiver receiver(nearEnd(), 8, SerialReceiver::WhenFull::HoldBack, sleep_);
  const std::string burst = "abcdefghijklmnopqrstuvwxyz0123456789";
  farSends(burst);
  ASSERT_TRUE(waitForCount(receiver, 8));
  std::string received;
  while (received.size() < burst.size()) {
    const SerialReceiver::Taken taken = receiver.take(4);
    ASSERT_EQ(taken.fault, 0);
    received += taken.bytes;
  }
  EXPECT_EQ(received, burst);
}

TEST(SerialReceiver, AFailedReadOfTheLineIsReportedAtTheNextReadAndReadingGoesOn) {
  // A directory polls readable, and every read of it fails.
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  // Read by a thread, and read when asked (where the retry waits out the pause).
  for (const auto whenFull : {SerialReceiver::WhenFull::Drop, SerialReceiver::WhenFull::HoldBack}) {
    ThreadSleep sleep;
    SerialReceiver receiver(directory, 16, whenFull, sleep);
    const SerialReceiver::Taken first = receiver.take(1);
    EXPECT_EQ(first.fault, 57);
    EXPECT_EQ(first.bytes, "");
    EXPECT_FALSE(receiver.linkEnded());
    EXPECT_EQ(receiver.take(1).fault, 57);
  }
  ::close(directory);
}

}  // namespace
}  // namespace yarnwick
