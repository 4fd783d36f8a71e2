#include "platform/thread_sleep.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>

#include "support/reading_guest.h"

namespace yarnwick {
namespace {

using testing::ReadingGuest;
using Clock = std::chrono::steady_clock;

class ThreadSleepTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends_.data()), 0); }
  void TearDown() override {
    for (int fd : ends_) ::close(fd);
  }
  int programEnd() const { return ends_[0]; }
  int guestEnd() const { return ends_[1]; }
  std::string readProgramEnd() {
    std::array<char, 256> block{};
    const ssize_t n = ::read(programEnd(), block.data(), block.size());
    return n > 0 ? std::string(block.data(), static_cast<std::size_t>(n)) : "";
  }

  ThreadSleep sleep_;
  std::array<int, 2> ends_{-1, -1};
};

// The program asks the far end something and sleeps on the answer: only a
// guest served within that same sleep can give it.
TEST_F(ThreadSleepTest, TheGuestIsServedWithinTheSleepAndItsAnswerWakesTheProgram) {
  ReadingGuest guest(guestEnd(), "pong");
  sleep_.admit(guest);
  ASSERT_EQ(::write(programEnd(), "ping", 4), 4);
  pollfd own{programEnd(), POLLIN, 0};
  const auto started = Clock::now();
  EXPECT_EQ(sleep_.poll(std::span<pollfd>(&own, 1), 5000), 1);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(4));
  EXPECT_NE(own.revents & POLLIN, 0);
  EXPECT_EQ(guest.heard, "ping");
  EXPECT_EQ(readProgramEnd(), "pong");
  sleep_.dismiss();
}

// A guest that falls due every millisecond neither ends the program's sleep
// early nor holds it past its time.
TEST_F(ThreadSleepTest, TheSleepLastsItsOwnTimeWhateverTheGuestsDeadlines) {
  ReadingGuest guest(guestEnd(), "", 1);
  sleep_.admit(guest);
  const auto started = Clock::now();
  EXPECT_EQ(sleep_.poll({}, 60), 0);
  const auto slept = Clock::now() - started;
  EXPECT_GE(slept, std::chrono::milliseconds(60));
  EXPECT_LT(slept, std::chrono::seconds(3));
  EXPECT_GT(guest.prepared, 2);  // woken for its own deadlines meanwhile
  sleep_.dismiss();
}

TEST_F(ThreadSleepTest, ADismissedGuestIsNoLongerServed) {
  ReadingGuest guest(guestEnd(), "pong");
  sleep_.admit(guest);
  sleep_.dismiss();
  ASSERT_EQ(::write(programEnd(), "ping", 4), 4);
  pollfd own{programEnd(), POLLIN, 0};
  EXPECT_EQ(sleep_.poll(std::span<pollfd>(&own, 1), 50), 0);
  EXPECT_EQ(guest.prepared, 0);
  EXPECT_EQ(guest.heard, "");
}

}  // namespace
}  // namespace yarnwick
