/*
 * Plays the far end of a dial-up line for a client running in tmux, so the test decides what modem
 * and server say. The pty exists from construction, but screen() and connect() need start() first,
 * since that creates the terminal. After closeLine() the pty is gone and line() must not be used.
 */
#include "e2e/fault_client.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "e2e/client_fixture.h"

namespace yarnwick::e2e {

LineClient::LineClient() : line_(std::make_unique<PtyLine>()) {}

LineClient::~LineClient() {
  // The terminal goes first, then the pty, then the mount the client may have been writing to.
  // directory_ is destroyed after this body, so the unmount comes before it.
  terminal_.reset();
  line_.reset();
  if (!mountPoint_.empty()) runCommand("umount -l " + shellQuote(mountPoint_) + " 2>&1");
}

bool LineClient::mountTinyFileSystem(const std::string& subdirectory, const std::string& size) {
  if (::geteuid() != 0) return false;
  const std::string point = directory() + "/" + subdirectory;
  std::filesystem::create_directories(point);
  runCommand("mount -t tmpfs -o size=" + size + " tmpfs " + shellQuote(point) + " 2>&1");
  // The mount counts only once findmnt lists it, so the destructor has nothing to unmount after a
  // failed attempt.
  if (runCommand("findmnt -n -o TARGET " + shellQuote(point)).empty()) return false;
  mountPoint_ = point;
  return true;
}

void LineClient::start(const std::string& ircrc) {
  writeTextFile(directory_.file("ircrc"), ircrc);
  // exec keeps the shell's process id, so the number $$ wrote is the client's own.
  const std::string client =
      "sh -c 'echo $$ > client.pid; exec \"$0\" joe' " + shellQuote(clientBinary());
  // Splits the stty output into words and keeps these two, so echo left off would read "-echo".
  const std::string modes =
      "echo \"modes: $(stty -a | tr -s ' ;' '\\n\\n' | grep -xE -- '-?(echo|icanon)' | "
      "tr '\\n' ' ')end\"";
  terminal_ = std::make_unique<TmuxSession>(
      client + "; echo \"client status $?\"; " + modes + "; sleep 10",
      std::map<std::string, std::string>{
          {"YARNWICK_COM1", line_->slavePath()}, {"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}},
      directory());
}

bool LineClient::connect() {
  if (!line_->waitForText("ATDT5551234\r")) return false;
  line_->send("\r\nCONNECT 2400\r\nTolva node\r\nWhich Host? ");
  if (!line_->waitForText("telnet irc 6667\r")) return false;
  line_->send("telnet irc 6667\r\nTrying... connect\r\n");
  if (!line_->waitForText("nick JOE\r")) return false;
  return terminal_->waitFor(" Yarnwick: JOE");
}

void LineClient::sendInPieces(const std::string& bytes) {
  constexpr std::size_t kPiece = 1024;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) line_->send(bytes.substr(at, kPiece));
}

int LineClient::pid() const {
  std::ifstream in(directory_.file("client.pid"));
  int pid = 0;
  in >> pid;
  return pid;
}

std::string LineClient::file(const std::string& relativePath) const {
  return readTextFile(directory() + "/" + relativePath);
}

}  // namespace yarnwick::e2e
