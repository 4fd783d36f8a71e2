// Many calls on the one thread of a CallLoop: a call whose server's name
// takes long to look up holds no other call up, and the node's stop ends
// every call on the loop.
#include "node/io/call_loop.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "held_lookup.h"
#include "line_io.h"

namespace yarnwick::node {
namespace {

using testing::HeldLookup;
using testing::Receiver;
using testing::writeAll;

// One caller's call, its line a socket pair: the test holds the far end.
class PairCall : public LoopCall {
 public:
  PairCall(int fd, const NodeSettings& settings, const LineWatch& watch)
      : codec_(LineCharset::Ascii),
        core_(settings, codec_, [] { return 2400; }),
        watch_(watch),
        runner_(fd, core_, watch_) {}
  CallRunner& runner() override { return runner_; }

 private:
  TextCodec codec_;
  NodeCore core_;
  LineWatch watch_;
  CallRunner runner_;
};

// A caller's line as a socket pair: the node's end and the caller's.
struct Line {
  Line() : ends(pair()), node(ends[0]), caller(ends[1]), heard(caller) {}
  ~Line() {
    ::close(node);
    ::close(caller);
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  static std::array<int, 2> pair() {
    std::array<int, 2> fds{-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds.data()), 0);
    return fds;
  }
  std::array<int, 2> ends;
  int node;
  int caller;
  Receiver heard;
};

TEST(CallLoop, ACallWhoseHostNameTakesLongToLookUpHoldsNoOtherCallUp) {
  int hostPort = 0;
  const int host = testing::listenOnLoopback(hostPort);
  HeldLookup lookup(hostPort);
  NodeSettings settings;
  settings.terminal.hosts = {{"slow", HostAddress("slow.example", std::to_string(hostPort))},
                             {"irc", HostAddress("127.0.0.1", std::to_string(hostPort))}};
  LineWatch watch;
  watch.announceStop = true;
  watch.lookUp = lookup.function();

  const int stop = ::eventfd(0, EFD_CLOEXEC);
  CallLoop loop(stop);
  auto running = std::async(std::launch::async, [&loop] { loop.run(); });
  Line held, other;
  loop.add(std::make_unique<PairCall>(held.node, settings, watch));
  loop.add(std::make_unique<PairCall>(other.node, settings, watch));

  writeAll(held.caller, "ATDT5551234\r");
  held.heard.until("Which Host? ");
  writeAll(held.caller, "telnetslow 6667\r");
  ASSERT_TRUE(lookup.askedWithin(5000)) << "the held call's lookup began";

  // While that lookup hangs, the other caller dials, reaches its host and
  // hears what the host says.
  writeAll(other.caller, "ATDT5551234\r");
  other.heard.until("Which Host? ", 3000);
  writeAll(other.caller, "telnetirc 6667\r");
  const int otherHost = testing::acceptWithin(host, 3000);
  ASSERT_GE(otherHost, 0) << "the other call reached its host";
  other.heard.until("connect\r\n", 3000);
  writeAll(otherHost, ":srv 001 joe :Hi\r\n");
  EXPECT_EQ(other.heard.line("NOTICE * :*** Hi", 3000), "NOTICE * :*** Hi");
  EXPECT_EQ(lookup.asked(), std::vector<std::string>{"slow.example"})
      << "a numeric address is not looked up";

  // Once the lookup answers, the held call goes on to its host.
  lookup.release();
  const int heldHost = testing::acceptWithin(host, 3000);
  ASSERT_GE(heldHost, 0) << "the held call reached its host after the lookup";
  held.heard.until("connect\r\n", 3000);

  // The node stops: both calls end with the node's words, and the loop
  // ends once they have.
  eventfd_write(stop, 1);
  loop.close();
  for (Line* line : {&held, &other}) {
    EXPECT_EQ(line->heard.line("%Call cleared - node shutting down", 3000),
              "%Call cleared - node shutting down");
    EXPECT_EQ(line->heard.line("NO CARRIER", 3000), "NO CARRIER");
  }
  EXPECT_EQ(running.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  ::close(heldHost);
  ::close(otherHost);
  ::close(host);
  ::close(stop);
}

// What a call logs, taken on the loop's thread and read on the test's.
class TakenLog {
 public:
  std::function<void(std::string_view)> function() {
    return [this](std::string_view line) {
      const std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
    };
  }
  std::vector<std::string> lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

// With every place for a lookup held, a caller hears the host was not
// reached and why, as for a name that cannot be found, and the log says
// so; once the lookups are let go, the caller reaches its host.
TEST(CallLoop, ACallerWhoseLookupFindsNoPlaceHearsTheHostUnreachableUntilPlacesAreFree) {
  int hostPort = 0;
  const int host = testing::listenOnLoopback(hostPort);
  HeldLookup lookup(hostPort);
  auto holding = testing::lookUpMany(HostLookup::kMostInFlight, "hung.example", lookup.function());
  ASSERT_TRUE(lookup.askedWithin(5000, HostLookup::kMostInFlight));

  NodeSettings settings;
  settings.terminal.hosts = {{"slow", HostAddress("slow.example", std::to_string(hostPort))}};
  TakenLog log;
  LineWatch watch;
  watch.lookUp = lookup.function();
  watch.log = log.function();
  const int stop = ::eventfd(0, EFD_CLOEXEC);
  CallLoop loop(stop);
  auto running = std::async(std::launch::async, [&loop] { loop.run(); });
  Line line;
  loop.add(std::make_unique<PairCall>(line.node, settings, watch));

  writeAll(line.caller, "ATDT5551234\r");
  line.heard.until("Which Host? ");
  writeAll(line.caller, "telnetslow\r");
  EXPECT_EQ(line.heard.line("%Host unreachable: too many host lookups at once", 3000),
            "%Host unreachable: too many host lookups at once");
  line.heard.until("Which Host? ", 3000);
  const std::string notReached = "host not reached: slow.example:" + std::to_string(hostPort) +
                                 ": too many host lookups at once";
  EXPECT_EQ(log.lines(), std::vector<std::string>{notReached});

  // The held lookups are let go and answer (their places are free once
  // they have): the caller's next try reaches its host.
  lookup.release();
  for (auto& held : holding) {
    pollfd p{held->fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 3000), 1) << "a held lookup answers once let go";
  }
  holding.clear();
  writeAll(line.caller, "telnetslow\r");
  const int reached = testing::acceptWithin(host, 3000);
  EXPECT_GE(reached, 0) << "the caller reached its host";
  line.heard.until("connect\r\n", 3000);

  eventfd_write(stop, 1);
  loop.close();
  EXPECT_EQ(running.wait_for(std::chrono::seconds(3)), std::future_status::ready);
  ::close(reached);
  ::close(host);
  ::close(stop);
}

}  // namespace
}  // namespace yarnwick::node
