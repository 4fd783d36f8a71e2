// The node run as its own program, as a service is run: many callers at
// once on TCP, a caller that stops reading under a flood, and a pty link
// that outlives a killed node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "irc_server_process.h"
#include "line_io.h"
#include "node_process.h"
#include "pty_node.h"
#include "tcp_caller.h"

namespace yarnwick::node {
namespace {

using testing::NodeProcess;
using testing::Receiver;
using testing::TcpCaller;
using testing::writeAll;
using yarnwick::testing::pollUntil;

TEST(ListeningNode, EightCallersAtOnceEachOnItsOwnNicknameAndANinthHearsBusy) {
  if (!testing::serverInstalled(testing::ServerKind::Ngircd)) GTEST_SKIP() << "no ngircd";
  testing::IrcServerProcess server(testing::ServerKind::Ngircd);
  ASSERT_TRUE(server.running()) << server.log();
  NodeProcess node({"--listen", "127.0.0.1:0", "--lines", "8", "--per-address", "8", "--host",
                    "irc=127.0.0.1:" + std::to_string(server.port())});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);

  std::vector<std::unique_ptr<TcpCaller>> callers;
  for (int i = 0; i < 8; ++i) {
    callers.push_back(std::make_unique<TcpCaller>(port));
    TcpCaller& caller = *callers.back();
    ASSERT_GE(caller.fd, 0);
    caller.dialToHost();
    caller.heard.until("connect\r\n");
    const std::string nick = "caller" + std::to_string(i);
    writeAll(caller.fd, "user u" + std::to_string(i) + " 1 1 Caller\rnick " + nick + "\r");
    caller.heard.lineWhere(
        [&](const std::string& l) {
          return l.starts_with("NOTICE * :*** Welcome") && l.find(" " + nick + "!") != l.npos;
        },
        "welcoming " + nick);
  }

  TcpCaller ninth(port);
  EXPECT_EQ(ninth.heard.until("BUSY\r\n"), "\r\nBUSY\r\n");
  EXPECT_TRUE(ninth.heard.ends()) << "a busy caller is hung up";

  // Each call is its own: the first caller talks to the last.
  writeAll(callers[0]->fd, "privmsg caller7 hello from the first line\r");
  EXPECT_EQ(callers[7]->heard.line(":caller0 PRIVMSG caller7 :hello from the first line"),
            ":caller0 PRIVMSG caller7 :hello from the first line");

  // A line that comes free takes the next caller; a busy node answers at
  // once, a free line says nothing until the caller types.
  callers[3].reset();
  std::unique_ptr<TcpCaller> next;
  const bool taken = pollUntil(10, [&] {
    next = std::make_unique<TcpCaller>(port);
    pollfd p{next->fd, POLLIN, 0};
    return poll(&p, 1, 300) == 0;
  });
  ASSERT_TRUE(taken) << "the freed line never took a caller";
  writeAll(next->fd, "AT\r");
  EXPECT_EQ(next->heard.until("OK\r\n"), "AT\r\r\nOK\r\n");
}

TEST(ListeningNode, AHostOutsideItsTableIsRefusedWithoutAConnection) {
  // Both ports really listen. Had the node tried the unlisted one, the connection would have
  // succeeded and been seen below.
  int servedPort = 0, otherPort = 0;
  const int served = testing::listenOnLoopback(servedPort);
  const int other = testing::listenOnLoopback(otherPort);
  NodeProcess node(
      {"--listen", "127.0.0.1:0", "--host", "irc=127.0.0.1:" + std::to_string(servedPort)});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  TcpCaller caller(port);
  // dialToHost adds " 6667" and a CR, so three commands go out: telnet with the address and
  // otherPort, then "telnet 6667" twice. Each is answered with an error and a new prompt, which
  // the three waits below take in turn.
  caller.dialToHost(" 127.0.0.1 " + std::to_string(otherPort) + "\rtelnet 6667\rtelnet");
  EXPECT_EQ(caller.heard.until("Which Host? "),
            "telnet 127.0.0.1 " + std::to_string(otherPort) +
                "\r\n%Host not served by this node: 127.0.0.1 " + std::to_string(otherPort) +
                "\r\nWhich Host? ");
  // A single number is taken as a port with no host before it, so the complaint is about the name.
  EXPECT_EQ(caller.heard.until("Which Host? "),
            "telnet 6667\r\n%Host name missing\r\nWhich Host? ");
  EXPECT_EQ(caller.heard.until("Which Host? "),
            "telnet 6667\r\n%Host name missing\r\nWhich Host? ");
  // Showing that nothing arrives takes a real wait. The second can be shorter because the first
  // has already given a stray connection time to show up.
  EXPECT_LT(testing::acceptWithin(other, 500), 0) << "no connection to a host outside the table";
  EXPECT_LT(testing::acceptWithin(served, 100), 0);
  close(served);
  close(other);
}

// Writes the flood to the node as an IRC host would; false when the node
// stops taking it for longer than the wait.
bool floodLines(int host, int count) {
  std::string chunk;
  for (int i = 0; i < count; ++i) {
    chunk += ":bob!b@h PRIVMSG #pc :flood line " + std::to_string(i) +
             " that is long enough to fill a line quickly\r\n";
    // Lines are gathered into chunks of about 64 KiB to save system calls. The last line always
    // falls through to the sending loop, so a part-filled chunk is not left behind.
    if (chunk.size() < std::size_t{64} * 1024 && i + 1 < count) continue;
    std::string_view rest = chunk;
    while (!rest.empty()) {
      pollfd p{host, POLLOUT, 0};
      if (poll(&p, 1, testing::kWaitMillis) != 1) return false;
      // send may take only part of the chunk, so just the n bytes taken are removed. MSG_NOSIGNAL
      // turns a closed connection into an error return, where SIGPIPE would end the whole test
      // program.
      const ssize_t n = send(host, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    chunk.clear();
  }
  return true;
}

// socat carrying a pty to the node's TCP port, as an emulator's serial
// port is carried; the test is the terminal program on the pty.
class SocatCaller {
 public:
  explicit SocatCaller(int nodePort) {
    link_ = (dir_.path() / "serial").string();
    pid_ = yarnwick::testing::spawnLogged({"/usr/bin/socat", "PTY,raw,echo=0,link=" + link_,
                                           "TCP:127.0.0.1:" + std::to_string(nodePort)},
                                          (dir_.path() / "socat.log").string());
    pollUntil(10, [&] { return std::filesystem::is_symlink(link_); });
  }
  ~SocatCaller() { yarnwick::testing::stopProcess(pid_); }
  const std::string& link() const { return link_; }

 private:
  yarnwick::testing::TempDirectory dir_{"yarnwick-socat"};
  std::string link_;
  int pid_ = -1;
};

TEST(ListeningNode, AStoppedCallerUnderAFloodKeepsTheNodeSmallAndHearsWhatWasLost) {
  if (::access("/usr/bin/socat", X_OK) != 0) GTEST_SKIP() << "no socat";
  int hostPort = 0;
  const int listener = testing::listenOnLoopback(hostPort);
  NodeProcess node(
      {"--listen", "127.0.0.1:0", "--host", "irc=127.0.0.1:" + std::to_string(hostPort)});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  SocatCaller socat(port);
  const int line = testing::openLine(socat.link());
  Receiver heard(line);
  writeAll(line, "ATDT5551234\r");
  heard.until("Which Host? ");
  writeAll(line, "telnetirc 6667\r");
  const int host = testing::acceptWithin(listener);
  ASSERT_GE(host, 0);
  heard.until("connect\r\n");
  [[maybe_unused]] const long before = node.residentKiB();

  // The terminal program stops reading its line, as a busy one does: socat
  // then stops reading the node. (Stopping socat itself would leave it to
  // the system's hang-up of a stopped process group that another process's
  // end orphans.)
  constexpr int kLines = 400000;  // some 40 MB
  ASSERT_TRUE(floodLines(host, kLines)) << "the node stopped reading its host";
  writeAll(host, ":bob!b@h PRIVMSG #pc :the end\r\n");
  [[maybe_unused]] const long after = node.residentKiB();
#ifndef __SANITIZE_ADDRESS__  // the sanitizer keeps freed memory back for a while
  EXPECT_LT(after - before, 16 * 1024) << "KiB before " << before << ", after " << after;
#endif

  const std::string lost =
      heard.lineWhere([](const std::string& l) { return l.find(" lines lost: ") != l.npos; },
                      "telling the loss", 30000);
  EXPECT_EQ(lost.rfind("*** ", 0), 0u) << lost << "\nthe node's log:\n" << node.log();
  EXPECT_EQ(heard.line(":bob PRIVMSG #pc :the end", 30000), ":bob PRIVMSG #pc :the end");
  close(line);
  close(host);
  close(listener);
}

TEST(ListeningNode, AnAnsweredTelnetCallStartsAtTheHostPromptAndEndsWithTheHost) {
  int hostPort = 0;
  const int listener = testing::listenOnLoopback(hostPort);
  NodeProcess node({"--listen", "127.0.0.1:0", "--answered", "--telnet", "--host",
                    "irc=127.0.0.1:" + std::to_string(hostPort)});
  const int port = node.listeningPort();
  ASSERT_GT(port, 0);
  TcpCaller caller(port);
  // Telnet's opening offers: WILL ECHO, WILL SUPPRESS-GO-AHEAD and DO SUPPRESS-GO-AHEAD. With
  // --answered there is no dialling, so the banner follows them without echo or CONNECT.
  const std::string offer = "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03";
  EXPECT_EQ(caller.heard.until("Which Host? "), offer + "\r\nTolva node\r\n\r\nWhich Host? ");
  // A telnet program's Enter is CR NUL; its terminal type is declined.
  writeAll(caller.fd, std::string("\xFF\xFD\x18irc\r\0", 8));
  // The refusal, FF FC 18 (WONT), comes before the echo because the request preceded the typed
  // name. The string's length of 8 is given explicitly so that its closing NUL is sent too.
  EXPECT_EQ(caller.heard.until("irc"), "\xFF\xFC\x18irc");
  const int host = testing::acceptWithin(listener);
  ASSERT_GE(host, 0);
  EXPECT_EQ(caller.heard.until("connect\r\n"), "\r\nconnect\r\n");
  writeAll(host, ":srv 001 joe :Hi\r\n");
  EXPECT_EQ(caller.heard.line("NOTICE * :*** Hi"), "NOTICE * :*** Hi");
  // Here the host ends the call. The caller must still get the reason before its own connection
  // closes, so the message is checked ahead of the hangup.
  close(host);
  EXPECT_EQ(caller.heard.line("%Call cleared - closed by remote host"),
            "%Call cleared - closed by remote host");
  EXPECT_TRUE(caller.heard.ends()) << "the node hangs up: " << caller.heard.pending();
  close(listener);
}

// As systemd starts the node for its socket: the listening socket is
// descriptor 3, named by LISTEN_PID and LISTEN_FDS.
int startOnSocket(int listener) {
  const std::string node = std::string(YARNWICK_BINARY_DIR) + "/yarnwick-node";
  const pid_t pid = fork();
  if (pid == 0) {
    // The socket must survive exec as descriptor 3. A copy made by dup2 has close-on-exec cleared,
    // but if the listener already is 3 the flag has to be cleared by hand.
    if (listener == 3) {
      fcntl(3, F_SETFD, 0);  // dup2 onto itself would keep close-on-exec
    } else {
      dup2(listener, 3);
    }
    // Set in the child, since LISTEN_PID must name the process that takes the socket; exec keeps
    // the pid.
    setenv("LISTEN_PID", std::to_string(getpid()).c_str(), 1);
    setenv("LISTEN_FDS", "1", 1);
    // The address given here would lead to a port of the system's choosing, so an answer on the
    // inherited port shows that the passed socket was used.
    execl(node.c_str(), node.c_str(), "--listen", "127.0.0.1:0", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit leaves without running the exit handlers or flushing the
    // buffers copied from the test process.
    _exit(127);
  }
  return pid;
}

TEST(ListeningNode, TakesItsListeningSocketFromSystemd) {
  int port = 0;
  const int listener = testing::listenOnLoopback(port);
  const int pid = startOnSocket(listener);
  ASSERT_GT(pid, 0);
  // The child holds its own copy, so the port stays open. A caller may connect before the node is
  // up, as the connection waits in the socket's queue.
  close(listener);
  TcpCaller caller(port);
  ASSERT_GE(caller.fd, 0);
  writeAll(caller.fd, "AT\r");
  EXPECT_EQ(caller.heard.until("OK\r\n"), "AT\r\r\nOK\r\n");
  yarnwick::testing::stopProcess(pid);
}

TEST(PtyNodeProgram, AfterKillNineANewNodeTakesOverTheStaleLink) {
  yarnwick::testing::TempDirectory dir("yarnwick-link");
  const std::string link = (dir.path() / "com1").string();
  auto first = std::make_unique<NodeProcess>(std::vector<std::string>{"--pty", link});
  const std::string firstSlave = first->logAfter(link + " -> ");
  ASSERT_FALSE(firstSlave.empty());
  // Held open, so the system cannot hand the same pts to the next node.
  const int oldCaller = testing::openLine(link);
  first->killHard();
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), firstSlave) << "nothing ran to tidy up";

  NodeProcess second({"--pty", link});
  const std::string secondSlave = second.logAfter(link + " -> ");
  ASSERT_FALSE(secondSlave.empty());
  // The two names can differ reliably only because oldCaller still holds the first pts. Without a
  // difference, the check on the link below could not tell a new link from the stale one.
  EXPECT_NE(secondSlave, firstSlave);
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), secondSlave);
  const int line = testing::openLine(link);
  Receiver heard(line);
  writeAll(line, "AT\r");
  EXPECT_EQ(heard.until("OK\r\n"), "AT\r\r\nOK\r\n");
  close(line);
  close(oldCaller);

  // An orderly stop, in contrast to the kill above: this time the node gets to remove its link.
  second.stop();
  EXPECT_FALSE(std::filesystem::is_symlink(link)) << "a stopped node takes its link away";
}

}  // namespace
}  // namespace yarnwick::node
