#pragma once
// Real programs the end-to-end tests talk to: the session script's IRC
// server and a pseudo-terminal standing in for a serial cable. Everything
// is stopped by its destructor.
#include <memory>
#include <string>

#include "support/irc_server.h"

namespace yarnwick::e2e {

using testing::IrcServer;
using testing::serverInstalled;
using testing::ServerKind;
using testing::serverKindName;
using testing::spawnLogged;
using testing::stopProcess;

std::string makeTemporaryDirectory();
void removeTemporaryDirectory(const std::string& path);  // with everything in it
void writeTextFile(const std::string& path, const std::string& contents);
std::string readTextFile(const std::string& path);  // "" when there is none

// An IRC server with the given ping interval and no channels; throws when
// it does not start.
std::unique_ptr<IrcServer> startSessionServer(ServerKind kind, int pingSeconds);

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
  // Writes the first few bytes if the line takes them within the wait;
  // false when it did not (nobody reads it any more).
  bool sendSome(const std::string& bytes, int waitMs);

 private:
  int master_ = -1;
  std::string slavePath_;
  std::string received_;
};

}  // namespace yarnwick::e2e
