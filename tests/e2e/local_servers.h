#pragma once
// Real programs the end-to-end tests talk to: an IRC server on a free
// loopback port and a pseudo-terminal standing in for a serial cable.
// Everything is stopped by its destructor.
#include <ostream>
#include <string>
#include <vector>

namespace yarnwick::e2e {

int freeLoopbackPort();
std::string makeTemporaryDirectory();
void removeTemporaryDirectory(const std::string& path);  // with everything in it
void writeTextFile(const std::string& path, const std::string& contents);
std::string readTextFile(const std::string& path);  // "" when there is none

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

// A real IRC server in the foreground on 127.0.0.1 with a generated
// configuration and no channels of its own; stopped by stop() or with it.
class IrcServer {
 public:
  explicit IrcServer(ServerKind kind, int pingSeconds = 120);
  ~IrcServer();
  IrcServer(const IrcServer&) = delete;
  IrcServer& operator=(const IrcServer&) = delete;
  int port() const { return port_; }
  ServerKind kind() const { return kind_; }
  void stop();  // asks the server to end at once: every connection to it closes
  std::string log() const;
  static bool available(ServerKind kind);

 private:
  void writeConfiguration(const std::string& path, int pingSeconds) const;
  void reap();  // ends the server and waits for it
  ServerKind kind_;
  std::string directory_;
  int port_ = 0;
  int pid_ = -1;
};

// The master side of a pty; the slave's path is what the client opens.
class PtyLine {
 public:
  PtyLine();
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;
  const std::string& slavePath() const { return slavePath_; }
  // Reads until the text has been received (true) or the time is up.
  bool waitForText(const std::string& text, double seconds = 10.0);
  const std::string& received() const { return received_; }
  void send(const std::string& bytes);

 private:
  int master_ = -1;
  std::string slavePath_;
  std::string received_;
};

}  // namespace yarnwick::e2e
