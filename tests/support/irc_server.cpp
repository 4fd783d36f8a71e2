/*
 * Starts real programs as child processes and brings an IRC server up on a free port of 127.0.0.1.
 * Constructing a server makes up to three attempts: each picks a port, has a script write a
 * configuration for it, spawns the server and probes the port until it accepts a connection, the
 * child dies or time runs out. The attempts share pid_: a positive value is a child still to be
 * reaped, -1 means there is none. Script and server append to the same server.log in the object's
 * temporary directory.
 */
#include "support/irc_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/ircd_hybrid.h"
#include "support/poll_until.h"
#include "support/temp_directory.h"

extern char** environ;

namespace yarnwick::testing {
namespace {

sockaddr_in loopbackAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

struct KnownServer {
  ServerKind kind;
  const char* name;
  const char* program;  // none for the one unpacked on first use
};

// A new ServerKind needs a row here, or known() throws. A null program sends serverProgram() to
// hybridProgram(), which gives "" when it has no program to offer.
constexpr std::array kKnownServers{
    KnownServer{ServerKind::Ngircd, "ngircd", "/usr/sbin/ngircd"},
    KnownServer{ServerKind::Inspircd, "inspircd", "/usr/sbin/inspircd"},
    KnownServer{ServerKind::Hybrid, "hybrid", nullptr},
};

const KnownServer& known(ServerKind kind) {
  for (const KnownServer& server : kKnownServers) {
    if (server.kind == kind) return server;
  }
  throw std::logic_error("unknown server kind");
}

std::string serverProgram(ServerKind kind) {
  const KnownServer& server = known(kind);
  return server.program != nullptr ? server.program : hybridProgram();
}

std::vector<std::string> serverArguments(ServerKind kind, const std::filesystem::path& directory,
                                         const std::string& config) {
  switch (kind) {
    case ServerKind::Ngircd:
      return {serverProgram(kind), "-n", "-f", config};
    case ServerKind::Inspircd:
      return {serverProgram(kind), "--nofork", "--runasroot", "--config=" + config};
    case ServerKind::Hybrid:
      return hybridArguments(directory, config);
  }
  return {};
}

// Runs scripts/irc-server-config.sh for the server; the path of the
// configuration it wrote, or "" when it failed (its complaint is in the log).
std::string writeConfiguration(ServerKind kind, const std::filesystem::path& directory, int port,
                               const ServerSettings& settings) {
  std::vector<std::string> arguments = {
      std::string(YARNWICK_SOURCE_DIR) + "/scripts/irc-server-config.sh",
      serverKindName(kind),
      directory.string(),
      std::to_string(port),
      "--ping",
      std::to_string(settings.pingSeconds),
      "--pong",
      std::to_string(settings.pongSeconds)};
  if (!settings.operatorLogin.empty()) {
    arguments.insert(arguments.end(), {"--operator", settings.operatorLogin});
  }
  if (settings.nickLength > 0) {
    arguments.insert(arguments.end(), {"--nick-length", std::to_string(settings.nickLength)});
  }
  if (!settings.password.empty())
    arguments.insert(arguments.end(), {"--password", settings.password});
  if (!settings.tlsCertFile.empty()) {
    arguments.insert(arguments.end(),
                     {"--tls-cert", settings.tlsCertFile, "--tls-key", settings.tlsKeyFile});
  }
  const int pid = spawnLogged(arguments, (directory / "server.log").string());
  int status = 0;
  // The pid is tested first because waitpid with -1 would wait for any child of the test process.
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return "";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  return (directory / "server.conf").string();
}

}  // namespace

// Binding to port 0 makes the kernel pick an unused port; getsockname then reads back which one.
int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = loopbackAddress(0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port on 127.0.0.1");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

int connectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopbackAddress(port);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int spawnLogged(std::vector<std::string> arguments, const std::string& logPath,
                const std::string& workingDirectory, int errorFd) {
  // The pointers lead into this call's own copy of the arguments, which must not change until
  // posix_spawn has returned.
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // The child carries these actions out in the order they are added: the log is opened before the
  // directory changes, so a relative logPath counts from the caller's directory.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0644);
  // Without an errorFd this copies descriptor 1, so the log must already be open there.
  posix_spawn_file_actions_adddup2(&actions, errorFd >= 0 ? errorFd : 1, 2);
  if (!workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  }
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The pid must be a positive child id, since kill gives 0 and negative values a wider meaning.
// With WNOHANG, waitpid returns 0 only while the child still runs; the pid (now reaped) or -1
// (nothing to wait for) both end the polling.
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
  return known(kind).name;
}

bool serverInstalled(ServerKind kind) {
  const std::string program = serverProgram(kind);
  return !program.empty() && ::access(program.c_str(), X_OK) == 0;
}

// Three failed attempts do not throw: the object then exists with running() false, so a test has
// to check it.
IrcServer::IrcServer(ServerKind kind, const ServerSettings& settings)
    : kind_(kind), directory_("yarnwick-ircd") {
  if (directory_.path().empty()) throw std::runtime_error("no temporary directory");
  // Another test may take the free port first; then another one is tried.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (start(settings)) return;
  }
}

// The port comes first because the configuration contains it.
bool IrcServer::start(const ServerSettings& settings) {
  port_ = freeLoopbackPort();
  const std::string config = writeConfiguration(kind_, directory_.path(), port_, settings);
  if (config.empty()) return false;
  if (kind_ == ServerKind::Hybrid && !prepareHybridDirectory(directory_.path())) return false;
  pid_ = spawnLogged(serverArguments(kind_, directory_.path(), config),
                     (directory_.path() / "server.log").string(), directory_.path().string());
  const auto listening = [&] {
    const int probe = connectLoopback(port_);
    if (probe >= 0) ::close(probe);
    return probe >= 0;
  };
  pollUntil(
      10,
      [&] {
        // Reaping a child that died early ends the wait at once instead of after ten seconds, and
        // clearing pid_ keeps a reused process id from being signalled later.
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
        return pid_ <= 0 || listening();
      },
      std::chrono::milliseconds(20));
  // The polling also ends when the child dies or time runs out, so the outcome is checked again
  // here.
  if (pid_ > 0 && listening()) return true;
  reap();  // up but not listening: given up
  return false;
}

// Keeps pid_, so that reap() can still wait for the child.
void IrcServer::stop() {
  if (pid_ > 0) ::kill(pid_, SIGTERM);
}

void IrcServer::reap() {
  if (pid_ <= 0) return;
  stopProcess(pid_);
  pid_ = -1;
}

std::string IrcServer::log() const {
  std::ifstream in((directory_.path() / "server.log").string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The body runs before directory_ is destroyed, so the server has ended by then.
IrcServer::~IrcServer() {
  reap();
}

}  // namespace yarnwick::testing
