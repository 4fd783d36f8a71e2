#include "e2e/local_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "e2e/poll_until.h"
#include "e2e/tmux_session.h"

extern char** environ;

namespace yarnwick::e2e {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long>(0, left.count()));
}

bool canConnect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Appends what the descriptor delivers until the text is there or time is up.
bool readUntil(int fd, std::string& received, const std::string& text, double seconds) {
  const auto deadline = deadlineAfter(seconds);
  while (received.find(text) == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, std::min(millisecondsLeft(deadline), 100)) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return received.find(text) != std::string::npos;
      received.append(buffer, static_cast<std::size_t>(n));
    }
    if (Clock::now() >= deadline) return received.find(text) != std::string::npos;
  }
  return true;
}

}  // namespace

int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

std::string makeTemporaryDirectory() {
  std::string pattern = "/tmp/yarnwick-e2e-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  ::chmod(pattern.c_str(), 0755);
  return pattern;
}

void removeTemporaryDirectory(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void writeTextFile(const std::string& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int spawnLogged(std::vector<std::string> arguments, const std::string& logPath) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void stopProcess(int pid) {
  ::kill(pid, SIGTERM);
  const bool ended = pollUntil(
      2, [&] { return ::waitpid(pid, nullptr, WNOHANG) != 0; }, std::chrono::milliseconds(20));
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

std::string serverKindName(ServerKind kind) {
  return kind == ServerKind::kNgircd ? "ngircd" : "inspircd";
}

namespace {

std::string serverProgram(ServerKind kind) {
  return kind == ServerKind::kNgircd ? "/usr/sbin/ngircd" : "/usr/sbin/inspircd";
}

std::vector<std::string> serverArguments(ServerKind kind, const std::string& config) {
  if (kind == ServerKind::kNgircd) return {serverProgram(kind), "-n", "-f", config};
  return {serverProgram(kind), "--nofork", "--runasroot", "--config=" + config};
}

}  // namespace

bool IrcServer::available(ServerKind kind) {
  return ::access(serverProgram(kind).c_str(), X_OK) == 0;
}

void IrcServer::writeConfiguration(const std::string& path, int pingSeconds) const {
  const std::string scripts = std::string(YARNWICK_SOURCE_DIR) + "/scripts/";
  const std::string port = std::to_string(port_);
  const std::string ping = std::to_string(pingSeconds);
  // The session script's server predefines #pc; tests make their own channels.
  const std::string command =
      kind_ == ServerKind::kNgircd
          ? scripts + "ngircd-config.sh " + port + " " + ping + " | sed '/^\\[Channel\\]/,$d'"
          : scripts + "inspircd-config.sh " + port + " " + shellQuote(directory_) + " " + ping;
  writeTextFile(path, runCommand(command));
  ::chmod(path.c_str(), 0644);
}

IrcServer::IrcServer(ServerKind kind, int pingSeconds)
    : kind_(kind), directory_(makeTemporaryDirectory()) {
  port_ = freeLoopbackPort();
  const std::string config = directory_ + "/server.conf";
  writeConfiguration(config, pingSeconds);
  pid_ = spawnLogged(serverArguments(kind, config), directory_ + "/server.log");
  pollUntil(
      10,
      [&] {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        return pid_ <= 0 || canConnect(port_);
      },
      std::chrono::milliseconds(20));
  if (pid_ <= 0 || !canConnect(port_)) {
    const std::string why = this->log();
    reap();
    removeTemporaryDirectory(directory_);
    throw std::runtime_error(serverKindName(kind) + " did not start: " + why);
  }
}

void IrcServer::stop() {
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

void IrcServer::reap() {
  if (pid_ <= 0) return;
  stopProcess(pid_);
  pid_ = -1;
}

std::string IrcServer::log() const {
  return readTextFile(directory_ + "/server.log");
}

IrcServer::~IrcServer() {
  reap();
  removeTemporaryDirectory(directory_);
}

PtyLine::PtyLine() {
  // Close-on-exec, so that no program the test starts (tmux above all) keeps
  // the line open after the test hangs it up.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    throw std::runtime_error("no pty");
  }
  slavePath_ = ::ptsname(master_);
}

PtyLine::~PtyLine() {
  if (master_ >= 0) ::close(master_);
}

bool PtyLine::waitForText(const std::string& text, double seconds) {
  return readUntil(master_, received_, text, seconds);
}

void PtyLine::send(const std::string& bytes) {
  if (::write(master_, bytes.data(), bytes.size()) < 0) throw std::runtime_error("pty write");
}

}  // namespace yarnwick::e2e
