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

// The events in `text`, in order, and the count of the one lost-count line.
struct Heard {
  std::vector<int> events;
  std::vector<int> after;
  long lost = -1;
  std::size_t lostLines = 0;
  bool lostBeforeAfter = true;
};

// The number after `lead` in `line`; -1 when `lead` is not there.
int numberAfter(const std::string& line, const std::string& lead) {
  const std::size_t at = line.find(lead);
  return at == std::string::npos ? -1 : std::stoi(line.substr(at + lead.size()));
}

Heard heardIn(const std::string& text) {
  Heard heard;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (const int n = numberAfter(line, " line 7: event "); n >= 0) {
      heard.events.push_back(n);
    } else if (const int m = numberAfter(line, " line 7: after "); m >= 0) {
      heard.after.push_back(m);
      if (heard.lost < 0) heard.lostBeforeAfter = false;
    } else if (line.ends_with(" log lines lost")) {
      ++heard.lostLines;
      heard.lost = std::stol(line.substr(line.find(": ") + 2));
    } else {
      ADD_FAILURE() << "a line nobody logged: " << line;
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
    // lines were lost; what is logged after that arrives too.
    std::string heard = reader.until(" log lines lost\n", 5000);
    for (int i = 0; i < 3; ++i) logLine(event("after", i));
    heard += reader.until(event("after", 2) + "\n", 5000);
    const Heard h = heardIn(heard);
    ASSERT_FALSE(h.events.empty());
    EXPECT_EQ(h.lostLines, 1u) << heard.substr(0, 2000);
    EXPECT_EQ(h.lost + static_cast<long>(h.events.size()), kLines)
        << "every line is either written or counted as lost";
    EXPECT_GT(h.lost, 0);
    for (std::size_t i = 0; i < h.events.size(); ++i) {
      ASSERT_EQ(h.events[i], static_cast<int>(i)) << "the oldest lines are kept, in order";
    }
    EXPECT_EQ(h.after, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(h.lostBeforeAfter) << "the count comes where the lines went missing";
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
  EXPECT_EQ(h.events.size(), 1000u);
}

}  // namespace
}  // namespace yarnwick::node
