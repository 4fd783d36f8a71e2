#pragma once
// Real programs on the loopback interface for the node and end-to-end
// tests: child processes with a log, free ports, and a real IRC server in
// the foreground on 127.0.0.1 with a configuration the test gives.
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_directory.h"

namespace yarnwick::testing {

// A port on 127.0.0.1 that was free a moment ago, for a server to take.
int freeLoopbackPort();
// A socket connected to the port on 127.0.0.1, closed across exec; -1 when
// nothing listens there.
int connectLoopback(int port);

// Starts the program (the first argument, a path) reading nothing and
// adding both its outputs to the log file (its standard error to errorFd
// instead when one is given), in the working directory when one is given;
// its process id, or -1.
int spawnLogged(std::vector<std::string> arguments, const std::string& logPath,
                const std::string& workingDirectory = "", int errorFd = -1);
// Asks the process to end, kills it if it has not within two seconds, and
// reaps it.
void stopProcess(int pid);

enum class ServerKind { Ngircd, Inspircd, Hybrid };

std::string serverKindName(ServerKind kind);  // "ngircd", "inspircd", "hybrid"
inline void PrintTo(ServerKind kind, std::ostream* out) {
  *out << serverKindName(kind);
}
bool serverInstalled(ServerKind kind);

// What scripts/irc-server-config.sh calls its server and how it describes it.
inline constexpr const char* kServerName = "irc.yarnwick.local";
inline constexpr const char* kServerDescription = "Yarnwick local server";

// The choices a test makes about its server; each becomes an option of
// scripts/irc-server-config.sh, which writes the configuration.
struct ServerSettings {
  int pingSeconds = 120;  // idle time before the server pings a client
  int pongSeconds = 20;   // how long ngircd waits for the answer
  int nickLength = 0;     // the longest nickname; 0 leaves the server's default
  // A server that takes only TLS on its port shows this certificate; empty: plain.
  std::string tlsCertFile = "";
  std::string tlsKeyFile = "";
  std::string password = "";       // the server password (PASS) clients must give; empty: none
  std::string operatorLogin = "";  // "NAME:PASSWORD" of an IRC operator; none when empty
};

// The server runs in a temporary directory of its own, with its
// configuration and its log, until stop() or the end of the object.
class IrcServer {
 public:
  explicit IrcServer(ServerKind kind, const ServerSettings& settings = {});
  ~IrcServer();
  IrcServer(const IrcServer&) = delete;
  IrcServer& operator=(const IrcServer&) = delete;

  bool running() const { return pid_ > 0; }  // listening once started
  int port() const { return port_; }
  void stop();  // asks the server to end at once: every connection to it closes
  std::string log() const;

 private:
  bool start(const ServerSettings& settings);
  void reap();  // ends the server and waits for it

  ServerKind kind_;
  TempDirectory directory_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace yarnwick::testing
