// The node as a terminal server open to callers it does not know: a line
// is not held by silence, and no address takes every line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "irc_server_process.h"
#include "line_io.h"
#include "node_process.h"
#include "tcp_caller.h"

namespace yarnwick::node {
namespace {

using testing::NodeProcess;
using testing::Receiver;
using testing::TcpCaller;
using testing::writeAll;
using yarnwick::testing::pollUntil;

// How often `text` stands in `log`.
int occurrences(const std::string& log, const std::string& text) {
  int count = 0;
  // The search resumes one character after the last match began, not after its end, so overlapping
  // matches count too: "aa" stands twice in "aaa".
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
    ++count;
  }
  return count;
}

// Answers AT with OK: a line of the node's has taken the caller.
bool served(TcpCaller& caller) {
  writeAll(caller.fd, "AT\r");
  // The whole reply is compared, so the echo of "AT\r" must come first and nothing may precede it.
  // A caller turned away hears "\r\nBUSY\r\n" instead and counts as not served.
  return caller.heard.until("OK\r\n", 3000) == "AT\r\r\nOK\r\n";
}

// A listening node whose host "irc" is a socket of the test's.
struct NodeAndHost {
  explicit NodeAndHost(std::vector<std::string> options, std::string hostFlags = "")
      : listener(testing::listenOnLoopback(hostPort)),
        flags(std::move(hostFlags)),
        node(withHost(std::move(options))) {}
  ~NodeAndHost() { close(listener); }
  // The destructor closes `listener`, so a copy would close the same descriptor a second time.
  NodeAndHost(const NodeAndHost&) = delete;
  NodeAndHost& operator=(const NodeAndHost&) = delete;

  std::vector<std::string> withHost(std::vector<std::string> options) const {
    // Port 0 lets the system pick a free port for the node to listen on. The tests learn which one
    // through `port`.
    options.insert(options.end(), {"--listen", "127.0.0.1:0", "--host",
                                   "irc=127.0.0.1:" + std::to_string(hostPort) + flags});
    return options;
  }
  // The host's end of the caller's IRC connection.
  int hostAccepts() const { return testing::acceptWithin(listener); }

  // The order of these members matters, since they are initialized as declared. `listenOnLoopback`
  // fills in `hostPort`, which must already have had its 0 by then; `withHost` reads `hostPort`
  // and `flags` to start `node`; and `port` asks the running node.
  int hostPort = 0;
  int listener;
  std::string flags;
  NodeProcess node;
  int port = node.listeningPort();
};

TEST(ListeningNodeLimits, SilentCallersAreHungUpInTimeAndAQuietIrcCallIsNot) {
  NodeAndHost setup({"--idle", "1"});
  const int port = setup.port;
  ASSERT_GT(port, 0);

  TcpCaller relaying(port);
  relaying.dialToHost();
  const int host = setup.hostAccepts();
  ASSERT_GE(host, 0);
  // Waiting for "connect" makes sure this call is past the prompt and relaying before the idle
  // limit is tested on it.
  relaying.heard.until("connect\r\n");

  TcpCaller silent(port);
  TcpCaller atPrompt(port);
  writeAll(atPrompt.fd, "ATDT5551234\r");
  atPrompt.heard.until("Which Host? ");

  // This caller never dialled, so it gets the modem's bare NO CARRIER. The one at the host prompt
  // below also gets a line that gives the reason.
  EXPECT_EQ(silent.heard.until("NO CARRIER\r\n", 4000), "\r\nNO CARRIER\r\n");
  EXPECT_TRUE(silent.heard.ends(2000)) << "the silent caller is hung up";
  EXPECT_EQ(atPrompt.heard.until("NO CARRIER\r\n", 4000),
            "\r\n%Idle timeout - no input for 1 second\r\n\r\nNO CARRIER\r\n");
  EXPECT_TRUE(atPrompt.heard.ends(2000)) << "the caller silent at the prompt is hung up";

  // Here a false result is the good one: the line must still be open after another 1.5 seconds,
  // longer than the one-second idle limit.
  EXPECT_FALSE(relaying.heard.ends(1500))
      << "an IRC call is not hung up for quiet: " << relaying.heard.pending();
  // An open socket alone would not show that the call still works, so the host sends a line and
  // the caller must receive it in its translated form.
  writeAll(host, ":srv 001 joe :Hi\r\n");
  EXPECT_EQ(relaying.heard.line("NOTICE * :*** Hi"), "NOTICE * :*** Hi");
  close(host);
}

TEST(ListeningNodeLimits, OneAddressFillsItsShareOfTheLinesAndAnotherIsStillServed) {
  // No --per-address is given, so the node's own share applies: half the lines, here 2 of 4 for
  // one address.
  NodeProcess node({"--listen", "127.0.0.1:0", "--lines", "4"});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  std::vector<std::unique_ptr<TcpCaller>> local;
  for (int i = 0; i < 2; ++i) {
    local.push_back(std::make_unique<TcpCaller>(port));
    ASSERT_TRUE(served(*local.back())) << "caller " << i << " of 127.0.0.1";
  }
  TcpCaller third(port);
  EXPECT_EQ(third.heard.until("BUSY\r\n"), "\r\nBUSY\r\n") << "half of 4 lines is 2";
  EXPECT_TRUE(third.heard.ends());

  TcpCaller other(port, "127.0.0.2");
  ASSERT_GE(other.fd, 0);
  EXPECT_TRUE(served(other)) << "a caller from 127.0.0.2 still finds a line";

  // A line freed is the address's again, once the node has seen the
  // caller go: until then a new caller still hears BUSY, so the test asks
  // again for up to some four seconds.
  local[0].reset();
  bool again = false;
  for (int attempt = 0; attempt < 20 && !again; ++attempt) {
    TcpCaller next(port);
    pollfd p{next.fd, POLLIN, 0};
    // A refused caller hears BUSY at once, so 200 ms of silence suggests that a line took the
    // call, and `served` then proves it. Otherwise `next` is closed at the end of the pass and the
    // test pauses before it calls again.
    if (poll(&p, 1, 200) == 0) {
      again = served(next);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  EXPECT_TRUE(again) << "the freed line never took 127.0.0.1 again";
}

TEST(ListeningNodeLimits, PerAddressGivenOutrightHoldsForEveryLine) {
  NodeProcess node({"--listen", "127.0.0.1:0", "--lines", "3", "--per-address", "1"});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  TcpCaller first(port);
  ASSERT_TRUE(served(first));
  TcpCaller second(port);
  EXPECT_EQ(second.heard.until("BUSY\r\n"), "\r\nBUSY\r\n");
  TcpCaller fromTwo(port, "127.0.0.2");
  TcpCaller fromThree(port, "127.0.0.3");
  EXPECT_TRUE(served(fromTwo));
  EXPECT_TRUE(served(fromThree));
  // This address has used none of its own share of 1, so its BUSY can come only from the total:
  // the three lines are held by `first`, `fromTwo` and `fromThree`.
  TcpCaller fromFour(port, "127.0.0.4");
  EXPECT_EQ(fromFour.heard.until("BUSY\r\n"), "\r\nBUSY\r\n")
      << "every one of the 3 lines is taken";
}

// Sends PINGs as fast as the node takes them for `seconds`, reading
// nothing; returns the node's largest resident size meanwhile.
long floodPings(int host, const NodeProcess& node, int seconds) {
  std::string pings;
  // Numbering from 100000 keeps each line at 19 bytes, so one chunk is 200 * 19 = 3800 bytes.
  for (int i = 0; i < 200; ++i) pings += "PING :token" + std::to_string(100000 + i) + "\r\n";
  long peak = node.residentKiB();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{host, POLLOUT, 0};
    // The 100 ms timeout keeps the loop turning when the node has stopped reading, so its memory
    // is still sampled and the deadline still seen.
    if (poll(&p, 1, 100) == 1) {
      if ((p.revents & (POLLERR | POLLHUP)) != 0) break;
      // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
      // the test program, and MSG_DONTWAIT keeps a full socket from blocking past the deadline.
      // EAGAIN only means that the socket is full, so the loop goes on.
      if (send(host, pings.data(), pings.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
          errno != EAGAIN) {
        break;  // the node has closed the connection
      }
    }
    peak = std::max(peak, node.residentKiB());
  }
  return peak;
}

TEST(ListeningNodeLimits, AServerThatFloodsPingsAndNeverReadsKeepsTheNodeSmall) {
  NodeAndHost setup({});
  ASSERT_GT(setup.port, 0);
  TcpCaller caller(setup.port);
  caller.dialToHost();
  const int host = setup.hostAccepts();
  ASSERT_GE(host, 0);
  caller.heard.until("connect\r\n");
  // Taken once the call is up, so that the cost of setting up a call does not count as growth.
  // Both values go unused when the address sanitizer leaves out the check below.
  [[maybe_unused]] const long before = setup.node.residentKiB();
  [[maybe_unused]] const long peak = floodPings(host, setup.node, 10);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps freed memory back for a while
  // Resident size is in KiB, so the growth allowed is 16 MiB.
  EXPECT_LT(peak - before, 16 * 1024) << "KiB before " << before << ", at most " << peak;
#endif
  // The host's socket stays open until this has been heard, so the call is cleared by the node and
  // not because the host went away.
  EXPECT_EQ(caller.heard.line("%Call cleared - the host stopped taking data", 20000),
            "%Call cleared - the host stopped taking data");
  close(host);
}

// The node run under a descriptor limit of `files`; its exit status once
// it has ended (within a few seconds), -1 while it runs.
int exitUnderLimit(int files, const std::vector<std::string>& options, std::string& log) {
  yarnwick::testing::TempDirectory dir("yarnwick-limit");
  const std::string logPath = (dir.path() / "node.log").string();
  // prlimit sets the limit on itself and then executes the node in its own place, so the pid from
  // `spawnLogged` is the node's and so is the exit status.
  std::vector<std::string> words{"/usr/bin/prlimit", "--nofile=" + std::to_string(files),
                                 std::string(YARNWICK_BINARY_DIR) + "/yarnwick-node"};
  words.insert(words.end(), options.begin(), options.end());
  const int pid = yarnwick::testing::spawnLogged(words, logPath);
  int status = -1;
  // With WNOHANG, waitpid returns 0 while the child runs, so the poll goes on until the node ends
  // or five seconds pass.
  const bool ended = pollUntil(5, [&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  // A node that is still running has to be stopped here, or it would outlive the test.
  if (!ended) yarnwick::testing::stopProcess(pid);
  std::ifstream in(logPath);
  log.assign(std::istreambuf_iterator<char>(in), {});
  // The result is also -1 when a signal ended the node, since there is no exit status then. The
  // log is filled in whichever way it ended.
  return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ListeningNodeLimits, MoreLinesThanTheDescriptorLimitAllowsAreRefusedAtStart) {
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit";
  std::string log;
  EXPECT_EQ(exitUnderLimit(16, {"--listen", "127.0.0.1:0", "--lines", "50"}, log), 2) << log;
  // The figures fit two files a line and ten besides: 2 * 50 + 10 = 110 for fifty lines, and 2 * 3
  // + 10 = 16 for three.
  EXPECT_NE(log.find("--lines 50 needs 110 open files, and the limit is 16 (room for 3 lines)"),
            std::string::npos)
      << log;
  EXPECT_EQ(exitUnderLimit(16, {"--listen", "127.0.0.1:0", "--lines", "3"}, log), -1)
      << "three lines fit: " << log;
}

// The lowest descriptor number the process has free: with its limit set
// there, it can open nothing more.
int lowestFreeDescriptor(int pid) {
  // /proc/PID/fd holds one entry for each open descriptor, named by its number, so the first
  // missing name is the lowest free number. With 0 to 11 open the result is 12, and a limit of 12
  // permits numbers up to 11 only.
  const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
  int n = 0;
  while (std::filesystem::exists(fds / std::to_string(n))) ++n;
  return n;
}

TEST(ListeningNodeLimits, OutOfDescriptorsTheListenerTurnsCallersAwayWithoutSpinning) {
  if (::access("/usr/bin/prlimit", X_OK) != 0) GTEST_SKIP() << "no prlimit";
  // Eight lines and a share of eight leave room for the callers below, so neither limit can be
  // what turns them away.
  NodeProcess node({"--listen", "127.0.0.1:0", "--lines", "8", "--per-address", "8"});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  TcpCaller first(port);
  // The first call must be up before the free descriptor is looked for, so that the descriptors it
  // uses lie within the new limit.
  ASSERT_TRUE(served(first));
  const std::string limit = std::to_string(lowestFreeDescriptor(node.pid()));
  // The same number is given as soft and hard limit, and it is applied to the node while it runs.
  const int prlimit = yarnwick::testing::spawnLogged(
      {"/usr/bin/prlimit", "--pid", std::to_string(node.pid()), "--nofile=" + limit + ":" + limit},
      "/dev/null");
  int status = -1;
  // The callers may come only after prlimit has finished; before that the node could still open
  // descriptors for them.
  ASSERT_EQ(::waitpid(prlimit, &status, 0), prlimit);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "prlimit failed";

  const long before = node.cpuTicks();
  std::vector<std::unique_ptr<TcpCaller>> turnedAway;
  turnedAway.reserve(5);
  for (int i = 0; i < 5; ++i) turnedAway.push_back(std::make_unique<TcpCaller>(port));
  for (auto& caller : turnedAway) {
    EXPECT_EQ(caller->heard.until("BUSY\r\n", 5000), "\r\nBUSY\r\n");
    EXPECT_TRUE(caller->heard.ends(2000));
  }
  TcpCaller waiting(port);  // left in the queue while the node is short
  ::usleep(2000 * 1000);
  const long ticks = node.cpuTicks() - before;
  // _SC_CLK_TCK is the number of ticks in a second, so the bound is half a second of CPU time. A
  // listener that woke again and again for the waiting connection would use far more.
  EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) / 2) << "CPU ticks over some three seconds: " << ticks;
  EXPECT_TRUE(served(first)) << "the call already up goes on";
  // At least five, not exactly five, because the `waiting` caller may have been turned away by now
  // as well.
  EXPECT_GE(occurrences(node.log(), " turned away: no descriptor left\n"), 5) << node.log();
}

bool startsWith(const std::string& line, const std::string& lead) {
  // Searching backwards from position 0 can match only at the very start, so the rest of the line
  // is not scanned.
  return line.rfind(lead, 0) == 0;
}

TEST(ListeningNodeStop, SigtermEndsEveryCallWithAQuitAndNoCarrierWithinTwoSeconds) {
  if (!testing::serverInstalled(testing::ServerKind::Ngircd)) GTEST_SKIP() << "no ngircd";
  testing::IrcServerProcess server(testing::ServerKind::Ngircd);
  ASSERT_TRUE(server.running()) << server.log();
  NodeProcess node(
      {"--listen", "127.0.0.1:0", "--host", "irc=127.0.0.1:" + std::to_string(server.port())});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);

  // Someone on the server who sees the callers go.
  const int watcher = testing::connectLoopback(server.port());
  Receiver watched(watcher);
  writeAll(watcher, "NICK watcher\r\nUSER w 0 * :Watcher\r\nJOIN #pc\r\n");
  // Numeric 366 ends the list of names sent after a JOIN. From then on the watcher is in #pc and
  // is shown who joins and quits there.
  watched.lineWhere([](const std::string& l) { return l.find(" 366 ") != l.npos; }, "joined");

  std::vector<std::unique_ptr<TcpCaller>> callers;
  for (int i = 0; i < 2; ++i) {
    callers.push_back(std::make_unique<TcpCaller>(port));
    TcpCaller& caller = *callers.back();
    caller.dialToHost();
    caller.heard.until("connect\r\n");
    const std::string nick = "caller" + std::to_string(i);
    writeAll(caller.fd, "user u 1 1 Caller\rnick " + nick + "\rjoin #pc\r");
    // Each caller must be seen in the channel before the stop, as the server shows a QUIT to those
    // who share a channel with the one leaving.
    watched.lineWhere([&](const std::string& l) { return startsWith(l, ":" + nick + "!"); },
                      nick + " joining");
  }

  EXPECT_TRUE(node.endsWithin(SIGTERM, 2.0)) << "the node is gone within two seconds";
  // The log's writer wrote the calls' last lines before the node ended.
  const std::string log = node.log();
  // Each line is looked for on its own, so the two calls may be logged in either order.
  for (const char* line : {"line 1", "line 2"}) {
    EXPECT_TRUE(testing::globMatch(
        std::string("*") + line + ": call ended after * s, *: node shutting down\n*", log))
        << log;
  }
  for (auto& caller : callers) {
    // The node has already ended, so these waits can be short: what it sent is waiting in the
    // socket. The order checked is the reason, then NO CARRIER, then the close.
    EXPECT_EQ(caller->heard.line("%Call cleared - node shutting down", 1000),
              "%Call cleared - node shutting down");
    EXPECT_EQ(caller->heard.line("NO CARRIER", 1000), "NO CARRIER");
    EXPECT_TRUE(caller->heard.ends(1000));
  }
  // The two calls end side by side: their QUITs come in either order.
  std::vector<std::string> quits;
  quits.reserve(2);
  for (int i = 0; i < 2; ++i) {
    quits.push_back(watched.lineWhere([](const std::string& l) { return startsWith(l, ":caller"); },
                                      "a caller quitting"));
  }
  // Sorting puts caller0 before caller1, so that the index in the loop below names the right
  // caller.
  std::sort(quits.begin(), quits.end());
  ASSERT_EQ(quits.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(testing::globMatch(":caller" + std::to_string(i) + "!*QUIT :*node shutting down*",
                                   quits[i]))
        << quits[i];
  }
  close(watcher);
}

// Sends the host's lines of chat to `host` for `seconds`, as fast as the
// node takes them.
void floodFor(int host, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string chunk;
  for (int i = 0; i < 500; ++i) {
    chunk +=
        ":bob!b@h PRIVMSG #pc :flood line " + std::to_string(i) + " to a caller not reading\r\n";
  }
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{host, POLLOUT, 0};
    // A timeout means that the node is not taking data just now. Going back to the top checks the
    // deadline again, so the thread ends on time even if the socket stays full.
    if (::poll(&p, 1, 100) != 1) continue;
    if (::send(host, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
        errno != EAGAIN) {
      return;
    }
  }
}

TEST(ListeningNodeOneLoop, ManyCallersGetTheirLinesBesideOneThatReadsNothingAndAllEndOnStop) {
  constexpr int kCallers = 20;
  NodeAndHost setup({"--lines", "24", "--per-address", "24"});
  ASSERT_GT(setup.port, 0);
  std::vector<std::unique_ptr<TcpCaller>> callers;
  std::vector<int> hosts;
  for (int i = 0; i < kCallers; ++i) {
    callers.push_back(std::make_unique<TcpCaller>(setup.port));
    callers.back()->dialToHost();
    // Accepting right after each dial pairs `hosts[i]` with `callers[i]`; dialling them all first
    // would leave the order of the connections open.
    hosts.push_back(setup.hostAccepts());
    ASSERT_GE(hosts.back(), 0) << "caller " << i << " reached the host";
    callers.back()->heard.until("connect\r\n");
  }

  // The first caller stops reading while its host floods it; every other
  // caller is still served at once, round after round.
  std::thread flood(floodFor, hosts[0], 3.0);
  for (int round = 0; round < 3; ++round) {
    for (int i = 1; i < kCallers; ++i) {
      // The lines go to all the hosts before any caller is read, so the node has nineteen calls to
      // serve at once. The round's number keeps a late line from passing for one of the next
      // round.
      writeAll(hosts[static_cast<std::size_t>(i)],
               ":srv 001 joe :Hi " + std::to_string(round) + "\r\n");
    }
    for (int i = 1; i < kCallers; ++i) {
      const std::string expected = "NOTICE * :*** Hi " + std::to_string(round);
      EXPECT_EQ(callers[static_cast<std::size_t>(i)]->heard.line(expected, 2000), expected)
          << "caller " << i;
    }
  }
  // The thread uses `hosts[0]`, so it must end before that descriptor is closed below.
  flood.join();

  EXPECT_TRUE(setup.node.endsWithin(SIGTERM, 2.0)) << "the node is gone within two seconds";
  // Caller 0 is left out: it has read nothing since its call came up, and the flood would stand
  // before its NO CARRIER.
  for (int i = 1; i < kCallers; ++i) {
    TcpCaller& caller = *callers[static_cast<std::size_t>(i)];
    EXPECT_EQ(caller.heard.line("NO CARRIER", 1000), "NO CARRIER") << "caller " << i;
    EXPECT_TRUE(caller.heard.ends(1000)) << "caller " << i;
  }
  for (const int host : hosts) close(host);
}

// The node's log once it holds `text` `times` times.
std::string logWith(const NodeProcess& node, const std::string& text, int times = 1) {
  std::string log;
  // The condition stores each log it reads, so the text returned is the very one that was counted.
  // If the five seconds run out, the last log is returned and the test's own check fails with it
  // in view.
  pollUntil(5, [&] { return occurrences(log = node.log(), text) >= times; });
  return log;
}

TEST(CallLog, SaysWhoCalledWhichHostTheyReachedAndHowTheCallEndedButNoSecretOrChat) {
  yarnwick::testing::TempDirectory dir("yarnwick-log");
  const std::string secrets = (dir.path() / "secrets").string();
  {
    std::ofstream out(secrets);
    out << "irc pass sesame-open-7\n";
  }
  std::filesystem::permissions(
      secrets, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  NodeAndHost setup({"--secrets", secrets}, ",pass");
  ASSERT_GT(setup.port, 0);
  {
    TcpCaller refused(setup.port);
    refused.dialToHost(" 127.0.0.1");
    refused.heard.until("Which Host? ");
  }
  const std::string refusal = logWith(setup.node, "caller hung up");
  EXPECT_TRUE(testing::globMatch(
      "*line 1: call from 127.0.0.1 port *\n*line 1: host refused: 127.0.0.1:6667 is not in "
      "the host table\n*line 1: call ended after * s, 34 bytes from the caller, * to it: caller "
      "hung "
      "up\n*",
      refusal))
      << refusal;

  const std::string typed =
      "ATDT5551234\rtelnetirc 6667\ruser u 1 1 Joe\rnick joe\r"
      "privmsg #pc meet me at the old mill\r";
  std::size_t heard = 0;
  {
    TcpCaller caller(setup.port);
    // Only the dialling and the host's name go out first. The rest, from "user" on, is for the IRC
    // server and waits until the host has answered.
    writeAll(caller.fd, typed.substr(0, typed.find("user")));
    const int host = setup.hostAccepts();
    ASSERT_GE(host, 0);
    // `heard` adds up what the caller reads in each step, through to the final NO CARRIER, so that
    // it can be compared with the node's own count in the log.
    heard += caller.heard.until("connect\r\n").size();
    writeAll(caller.fd, typed.substr(typed.find("user")));
    Receiver hostGot(host);
    // The caller typed no password, so this one comes from the secrets file. It is therefore not
    // part of `typed.size()` below.
    EXPECT_EQ(hostGot.line("PASS :sesame-open-7"), "PASS :sesame-open-7");
    hostGot.line("PRIVMSG #pc :meet me at the old mill");
    writeAll(host, ":srv 001 joe :Hi\r\n:bob!b@h PRIVMSG #pc :bring the map\r\n");
    heard += caller.heard.until("bring the map\r\n").size();
    close(host);
    heard += caller.heard.until("NO CARRIER\r\n").size();
  }
  // The refused call ended with the same words, so the log is complete only when they stand there
  // twice.
  const std::string log = logWith(setup.node, "to it: caller hung up\n", 2);
  const std::string host = "127.0.0.1:" + std::to_string(setup.hostPort);
  EXPECT_TRUE(testing::globMatch("*line 1: call from 127.0.0.1 port *\n*line 1: host reached: " +
                                     host + "\n*line 1: host left: " + host +
                                     ": closed by remote host\n*line 1: call ended after * s, " +
                                     std::to_string(typed.size()) + " bytes from the caller, " +
                                     std::to_string(heard) + " to it: caller hung up\n*",
                                 log))
      << log;
  for (const char* never : {"sesame", "old mill", "the map"}) {
    EXPECT_EQ(log.find(never), std::string::npos) << never << " in the log:\n" << log;
  }
}

TEST(CallLog, SaysWhenTheNodeHungUpASilentCallerAndIsSilentWhenQuiet) {
  NodeAndHost setup({"--idle", "1", "--lines", "1"});
  ASSERT_GT(setup.port, 0);
  {
    TcpCaller silent(setup.port);
    // The silent caller connects first and takes the one line, so this caller is the one turned
    // away.
    TcpCaller busy(setup.port);
    busy.heard.until("BUSY\r\n");
    EXPECT_TRUE(silent.heard.ends(4000));
  }
  const std::string log = logWith(setup.node, "no input");
  // The 14 bytes to the caller are "\r\nNO CARRIER\r\n": 2 + 10 + 2.
  EXPECT_TRUE(testing::globMatch(
      "*: busy: call from 127.0.0.1 port * turned away: every line is taken\n*"
      "line 1: call ended after 1 s, 0 bytes from the caller, 14 to it: the node hung up: no "
      "input for 1 s\n*",
      log))
      << log;

  NodeAndHost quiet({"--quiet", "--idle", "1"});
  ASSERT_GT(quiet.port, 0);
  {
    TcpCaller silent(quiet.port);
    EXPECT_TRUE(silent.heard.ends(4000));
  }
  EXPECT_EQ(quiet.node.log().find("line 1"), std::string::npos) << quiet.node.log();
}

// A journal that stops reading: the node's standard error is a pipe that
// nobody reads. Once it is full, callers are still served, and a stop
// still ends the node within two seconds.
TEST(CallLog, ANodeWhoseStandardErrorTakesNothingStillServesItsCallersAndStopsInTime) {
  std::array<int, 2> pipe{-1, -1};
  // The test holds the read end open to the last, so that the node meets a full pipe and not a
  // broken one. Close-on-exec keeps the node from inheriting that end.
  ASSERT_EQ(::pipe2(pipe.data(), O_CLOEXEC), 0);
  ::fcntl(pipe[1], F_SETPIPE_SZ, 4096);
  // With eight lines, a new call can get through while the node has yet to notice that the ones
  // before it have gone.
  NodeProcess node({"--listen", "127.0.0.1:0", "--lines", "8", "--per-address", "8"}, pipe[1]);
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  // Each call logs two lines of some 60 bytes or more: these fill the pipe
  // several times over.
  for (int i = 0; i < 100 && !HasFailure(); ++i) {
    TcpCaller caller(port);
    writeAll(caller.fd, "ATDT5551234\r");
    caller.heard.until("Which Host? ", 3000);
  }
  // One more call is up when the stop comes, to show that a full pipe holds back neither its NO
  // CARRIER nor the node's end.
  TcpCaller last(port);
  writeAll(last.fd, "ATDT5551234\r");
  last.heard.until("Which Host? ", 3000);
  EXPECT_TRUE(node.endsWithin(SIGTERM, 2.0)) << "the node is gone within two seconds";
  EXPECT_EQ(last.heard.line("NO CARRIER", 1000), "NO CARRIER");
  ::close(pipe[0]);
  ::close(pipe[1]);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A paced line takes at least the time its bytes need at 240 characters a
// second (less the few it may send at once), and not much more.
void expectPaced(std::size_t bytes, double seconds, const char* what) {
  // For example, 480 bytes are due in 2 seconds, so anything from 1.9 to 4 seconds passes. The 0.1
  // second taken off allows for 24 characters sent at once.
  const double due = static_cast<double>(bytes) / 240;
  EXPECT_GE(seconds, due - 0.1) << what << ": " << bytes << " bytes";
  EXPECT_LE(seconds, due + 2.0) << what << ": " << bytes << " bytes";
}

TEST(PacedLine, At2400BitsASecondBytesBothWaysGoAt240CharactersASecond) {
  NodeAndHost setup({"--pace", "--speed", "2400"});
  ASSERT_GT(setup.port, 0);
  TcpCaller caller(setup.port);

  // Typed bytes come back as the modem echoes them: in and out at the pace.
  const std::string typed = "AT" + std::string(236, 'x') + "\r";
  auto start = std::chrono::steady_clock::now();
  writeAll(caller.fd, typed);
  const std::string echo = caller.heard.until("OK\r\n");
  // The echo is 239 typed bytes and the 6 of "\r\nOK\r\n", 245 in all, which are due in about 1.02
  // seconds.
  expectPaced(echo.size(), secondsSince(start), "the echo");

  caller.dialToHost();
  const int host = setup.hostAccepts();
  ASSERT_GE(host, 0);
  caller.heard.until("connect\r\n");
  std::string lines;
  for (int i = 0; i < 12; ++i)
    lines += ":srv NOTICE joe :line " + std::to_string(10 + i) + " of text\r\n";
  // The clock starts afresh here, so that the dialling and the greeting, which are paced too, do
  // not count.
  start = std::chrono::steady_clock::now();
  writeAll(host, lines);
  // The lines are numbered 10 to 21, so this text ends the last of the twelve.
  const std::string heard = caller.heard.until("line 21 of text\r\n");
  expectPaced(heard.size(), secondsSince(start), "the server's lines");

  // More than the line carries in minutes: the bound holds at the pace, and
  // the caller is told of the loss after the line under way.
  std::string flood;
  // At 240 characters a second, 102400 bytes would take about 427 seconds. The note is awaited for
  // only 5, so it must come ahead of the backlog and not behind it.
  while (flood.size() < std::size_t{100} * 1024)
    flood += ":srv NOTICE joe :flooding the slow line\r\n";
  writeAll(host, flood);
  const std::string lost =
      caller.heard.lineWhere([](const std::string& l) { return l.find(" lines lost: ") != l.npos; },
                             "telling the loss", 5000);
  // The note must begin its own line; if it had been put into the middle of a line under way,
  // other text would stand before the stars.
  EXPECT_EQ(lost.rfind("*** ", 0), 0u) << lost;
  close(host);
}

}  // namespace
}  // namespace yarnwick::node
