#pragma once
// A real IRC server started for one test: its configuration written to a
// temporary directory, a free loopback port, run in the foreground and
// ended with the test.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "line_io.h"

namespace yarnwick::node::testing {

enum class ServerKind { kNgircd, kInspircd };

inline const char* serverBinary(ServerKind kind) {
  return kind == ServerKind::kNgircd ? "/usr/sbin/ngircd" : "/usr/sbin/inspircd";
}

inline bool serverInstalled(ServerKind kind) {
  return access(serverBinary(kind), X_OK) == 0;
}

class IrcServerProcess {
 public:
  static constexpr const char* kName = "irc.yarnwick.test";
  static constexpr const char* kDescription = "Yarnwick test server";

  explicit IrcServerProcess(ServerKind kind) : kind_(kind) {
    char dirTemplate[] = "/tmp/yarnwick-ircd-XXXXXX";
    dir_ = mkdtemp(dirTemplate);
    chmod(dir_.c_str(), 0755);
    std::ofstream(dir_ + "/motd.txt") << "Welcome to the test server\n";
    chmod((dir_ + "/motd.txt").c_str(), 0644);
    // Another test may take the free port first; then another one is tried.
    for (int attempt = 0; attempt < 3 && !running_; ++attempt) {
      port_ = freeLoopbackPort();
      const std::string config = dir_ + "/server.conf";
      std::ofstream(config) << (kind == ServerKind::kNgircd ? ngircdConfig() : inspircdConfig());
      chmod(config.c_str(), 0644);
      start(config);
      awaitListening();
    }
  }

  ~IrcServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      for (int i = 0; i < 60 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  IrcServerProcess(const IrcServerProcess&) = delete;
  IrcServerProcess& operator=(const IrcServerProcess&) = delete;

  int port() const { return port_; }
  bool running() const { return running_; }
  std::string log() const {
    std::ifstream in(dir_ + "/server.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string ngircdConfig() const {
    return "[Global]\nName = " + std::string(kName) + "\nInfo = " + kDescription +
           "\nListen = 127.0.0.1\nPorts = " + std::to_string(port_) + "\nMotdFile = " + dir_ +
           "/motd.txt\n"
           "AdminInfo1 = Yarnwick\nAdminInfo2 = Test\nAdminEMail = test@localhost\n"
           "[Limits]\nMaxConnectionsIP = 0\nMaxNickLength = 30\n"
           "[Options]\nDNS = no\nIdent = no\nPAM = no\n";
  }

  std::string inspircdConfig() const {
    return "<server name=\"" + std::string(kName) + "\" description=\"" + kDescription +
           "\" network=\"Testnet\">\n"
           "<admin name=\"Test\" nick=\"Test\" email=\"test@localhost\">\n"
           "<bind address=\"127.0.0.1\" port=\"" +
           std::to_string(port_) +
           "\" type=\"clients\">\n"
           "<connect allow=\"*\" timeout=\"60\" threshold=\"1000\" commandrate=\"100000\" "
           "fakelag=\"off\" pingfreq=\"120\" hardsendq=\"1048576\" softsendq=\"65536\" "
           "recvq=\"65536\" localmax=\"100\" globalmax=\"100\" useident=\"no\">\n"
           "<files motd=\"" +
           dir_ +
           "/motd.txt\">\n"
           "<pid file=\"" +
           dir_ +
           "/inspircd.pid\">\n"
           "<dns timeout=\"1\">\n"
           "<options syntaxhints=\"no\">\n"
           "<performance nouserdns=\"yes\">\n";
  }

  void start(const std::string& config) {
    const std::string logPath = dir_ + "/server.log";
    std::vector<std::string> args{serverBinary(kind_)};
    if (kind_ == ServerKind::kNgircd) {
      args.insert(args.end(), {"--nodaemon", "--config", config});
    } else {
      args.insert(args.end(), {"--nofork", "--runasroot", "--config=" + config});
    }
    pid_ = fork();
    if (pid_ == 0) {
      const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 1);
      dup2(log, 2);
      const int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, 0);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  void awaitListening() {
    for (int i = 0; i < 200; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) != 0) {
        pid_ = -1;
        return;
      }
      const int probe = connectLoopback(port_);
      if (probe >= 0) {
        close(probe);
        running_ = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);  // up but not listening: give it up
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  ServerKind kind_;
  std::string dir_;
  int port_ = 0;
  pid_t pid_ = -1;
  bool running_ = false;
};

}  // namespace yarnwick::node::testing
