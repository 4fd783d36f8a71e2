#pragma once
// The real client in tmux on a pty that the test answers as the modem and
// the terminal server. A wrapper shell notes the client's process id before
// it becomes the client and, once the client has ended, prints its exit
// status and the echo and line modes the terminal was left in ("modes:
// icanon echo end" when both are back on), then stays a while so that the
// screen can be read before tmux marks the pane as dead.
#include <memory>
#include <string>

#include "e2e/local_servers.h"
#include "e2e/tmux_session.h"
#include "support/temp_directory.h"

namespace yarnwick::e2e {

class LineClient {
 public:
  LineClient();  // a fresh directory and a pty; nothing runs yet
  ~LineClient();
  LineClient(const LineClient&) = delete;
  LineClient& operator=(const LineClient&) = delete;

  std::string directory() const { return directory_.path().string(); }
  // Mounts a tmpfs of the given size on a new subdirectory (root only);
  // false when that is not possible here.
  bool mountTinyFileSystem(const std::string& subdirectory, const std::string& size);

  // Starts the client as joe with the given ircrc.
  void start(const std::string& ircrc);
  // Answers the dial-up dialogue until the status line shows; false when a
  // step did not come within its time.
  bool connect();

  TmuxSession& screen() { return *terminal_; }
  PtyLine& line() { return *line_; }
  // Closes the far end of the line, as a terminal server that hangs up.
  void closeLine() { line_.reset(); }
  // Sends bytes in pieces, as a terminal server passes a long burst on.
  void sendInPieces(const std::string& bytes);
  // The client's process id; 0 before it has started.
  int pid() const;
  std::string file(const std::string& relativePath) const;

 private:
  testing::TempDirectory directory_{"yarnwick-e2e"};
  std::string mountPoint_;
  std::unique_ptr<PtyLine> line_;
  std::unique_ptr<TmuxSession> terminal_;
};

// The modes line the wrapper prints when the terminal was put back.
inline constexpr const char* kModesRestored = "modes: icanon echo end";

}  // namespace yarnwick::e2e
