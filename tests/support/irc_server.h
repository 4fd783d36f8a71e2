#pragma once
// Real programs on the loopback interface for the node and end-to-end
// tests: child processes with a log, free ports, and a real IRC server in
// the foreground on 127.0.0.1 with a configuration the test gives.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace yarnwick::testing {

// A port on 127.0.0.1 that was free a moment ago, for a server to take.
int freeLoopbackPort();
// A socket connected to the port on 127.0.0.1, closed across exec; -1 when
// nothing listens there.
int connectLoopback(int port);

// Starts the program (the first argument, a path) reading nothing and
// writing both its outputs to the log file; its process id, or -1.
int spawnLogged(std::vector<std::string> arguments, const std::string& logPath);
// Asks the process to end, kills it if it has not within two seconds, and
// reaps it.
void stopProcess(int pid);

enum class ServerKind { kNgircd, kInspircd };

std::string serverKindName(ServerKind kind);  // "ngircd", "inspircd"
inline void PrintTo(ServerKind kind, std::ostream* out) {
  *out << serverKindName(kind);
}
bool serverInstalled(ServerKind kind);

// The configuration text of a server listening on the port; it may put
// files it names (a message of the day) into the server's directory.
using ServerConfiguration = std::function<std::string(int port, const std::string& directory)>;

// The server runs in a temporary directory of its own, with its
// configuration and its log, until stop() or the end of the object.
class IrcServer {
 public:
  IrcServer(ServerKind kind, const ServerConfiguration& configuration);
  ~IrcServer();
  IrcServer(const IrcServer&) = delete;
  IrcServer& operator=(const IrcServer&) = delete;

  bool running() const { return pid_ > 0; }  // listening once started
  int port() const { return port_; }
  void stop();  // asks the server to end at once: every connection to it closes
  std::string log() const;

 private:
  bool start(const ServerConfiguration& configuration);
  void reap();  // ends the server and waits for it

  ServerKind kind_;
  std::string directory_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace yarnwick::testing
