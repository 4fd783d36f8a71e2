// The call log on a descriptor that stops taking lines: those who log are
// never held up, the lines beyond its queue are counted, and once the
// descriptor takes lines again the count and the newest lines arrive.
#include "node/program/call_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "line_io.h"

namespace yarnwick::node {
namespace {

using testing::Receiver;

constexpr int kLines = 20000;

// "event 00042": every event line the same length.
std::string event(const char* lead, int n) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%s %05d", lead, n);
  return text.data();
}

// A pipe as small as the system makes one, nobody reading it yet.
struct SmallPipe {
  SmallPipe() {
    EXPECT_EQ(::pipe2(ends.data(), O_CLOEXEC), 0);
    ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  }
  ~SmallPipe() {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  SmallPipe(const SmallPipe&) = delete;
  SmallPipe& operator=(const SmallPipe&) = delete;
  std::array<int, 2> ends{-1, -1};
};

// The number after `lead` in `line`; -1 when `lead` is not there.
int numberAfter(const std::string& line, const std::string& lead) {
  const std::size_t at = line.find(lead);
  return at == std::string::npos ? -1 : std::stoi(line.substr(at + lead.size()));
}

// What the log wrote, read in order: every event is there or counted as
// lost where it went missing.
struct Heard {
  int accountedFor = 0;  // events written or counted, in order, without a gap
  long lost = 0;         // of them, counted as lost
  std::size_t lostLines = 0;
  std::vector<int> after;  // the lines logged after the pipe was read again
  std::string fault;       // the first line out of place
};

Heard heardIn(const std::string& text) {
  Heard heard;
  std::istringstream lines(text);
  std::string line;
  auto fault = [&](const std::string& why) {
    if (heard.fault.empty()) heard.fault = why + ": " + line;
  };
  while (std::getline(lines, line)) {
    if (const int n = numberAfter(line, " line 7: event "); n >= 0) {
      if (n != heard.accountedFor || !heard.after.empty()) fault("an event out of its place");
      heard.accountedFor = n + 1;
    } else if (const int m = numberAfter(line, " line 7: after "); m >= 0) {
      heard.after.push_back(m);
    } else if (line.ends_with(" log lines lost")) {
      const long count = std::stol(line.substr(line.find(": ") + 2));
      if (count <= 0 || !heard.after.empty()) fault("a count out of its place");
      ++heard.lostLines;
      heard.lost += count;
      heard.accountedFor += static_cast<int>(count);
    } else {
      fault("a line nobody logged");
    }
  }
  return heard;
}

TEST(CallLog, TakesThousandsOfLinesAtOnceOnAPipeNobodyReadsAndThenSaysHowManyWereLost) {
  SmallPipe pipe;
  Receiver reader(pipe.ends[0]);
  {
    const CallLog log(false, pipe.ends[1]);
    const auto logLine = log.forLine(7);
    auto logging = std::async(std::launch::async, [&] {
      for (int i = 0; i < kLines; ++i) logLine(event("event", i));
    });
    const bool returned = logging.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(returned) << "logging was held up by a pipe nobody reads";
    if (!returned) reader.until("never", 10000);  // read, so that the logging can end

    // The pipe is read again: the writer catches up and says how many
    // lines were lost (the writer may have taken the queue once already,
    // between two losses); what is logged after that arrives too.
    std::string heard = reader.until(" log lines lost\n", 5000);
    for (int i = 0; i < 3; ++i) logLine(event("after", i));
    heard += reader.until(event("after", 2) + "\n", 5000);
    const Heard h = heardIn(heard);
    EXPECT_EQ(h.fault, "");
    EXPECT_EQ(h.accountedFor, kLines) << "every line is either written or counted as lost";
    EXPECT_GE(h.lostLines, 1u);
    EXPECT_GT(h.lost, 0);
    EXPECT_LT(h.lost, kLines) << "the oldest lines are kept";
    EXPECT_EQ(h.after, (std::vector<int>{0, 1, 2}));
  }
}

// The node's stop is promised within 2 s: a descriptor that takes nothing
// holds the log's end up for about a second, and its last lines still go
// out once the descriptor takes them.
TEST(CallLog, EndsWithinAboutASecondWhenItsDescriptorTakesNothing) {
  SmallPipe pipe;
  const auto start = std::chrono::steady_clock::now();
  {
    const CallLog log(false, pipe.ends[1]);
    for (int i = 0; i < 1000; ++i) log.write(7, event("event", i));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, CallLog::kLastLinesWait - std::chrono::milliseconds(50));
  EXPECT_LT(took, CallLog::kLastLinesWait + std::chrono::milliseconds(700));

  // The writer left behind writes the rest once the pipe is read; the test
  // waits for its last line, so that it has finished with the pipe.
  Receiver reader(pipe.ends[0]);
  const Heard h = heardIn(reader.until(event("event", 999) + "\n", 5000));
  EXPECT_EQ(h.fault, "");
  EXPECT_EQ(h.accountedFor, 1000);
  EXPECT_EQ(h.lost, 0);
}

}  // namespace
}  // namespace yarnwick::node
