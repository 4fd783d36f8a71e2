/*
 * Runs an ii process in a temporary directory and talks to it through files: lines go into FIFOs,
 * and replies are found by polling the out files. The constructor returns only after the server's
 * welcome, so commands can follow at once. FIFO descriptors stay open from first use until
 * destruction.
 */
#include "e2e/ii_participant.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "e2e/local_servers.h"
#include "e2e/tmux_session.h"
#include "support/poll_until.h"

namespace yarnwick::e2e {

using testing::pollUntil;
namespace {

constexpr const char* kServerHost = "127.0.0.1";

constexpr std::chrono::milliseconds kPause{25};

// ii creates a FIFO and opens it itself; until then a writer finds nobody.
int openWhenReady(const std::string& path, double seconds) {
  int fd = -1;
  // With O_NONBLOCK, opening a FIFO for writing fails at once while it has no reader, so the poll
  // can retry until its deadline; a blocking open could hang past it.
  const bool opened = pollUntil(
      seconds, [&] { return (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
      kPause);
  if (!opened) throw std::runtime_error("ii does not read " + path);
  return fd;
}

}  // namespace

IiParticipant::IiParticipant(int port, const std::string& nickname, const std::string& fullName)
    : nickname_(nickname) {
  const std::string log = root_.file("ii.log");
  pid_ = spawnLogged({"/usr/bin/ii", "-s", kServerHost, "-p", std::to_string(port), "-n", nickname,
                      "-f", fullName, "-i", root_.path().string()},
                     log);
  if (pid_ <= 0) throw std::runtime_error("ii did not start");
  // Registered once the server has welcomed the nickname.
  if (!waitFor("", "Welcome", 10.0)) {
    const std::string why = heard("") + readTextFile(log);
    // A throwing constructor never reaches the destructor, so the process has to be stopped here.
    stopProcess(pid_);
    throw std::runtime_error("ii was not welcomed: " + why);
  }
}

IiParticipant::~IiParticipant() {
  for (const auto& [directory, fd] : inputs_) ::close(fd);
  if (pid_ > 0) stopProcess(pid_);
}

std::string IiParticipant::directoryOf(const std::string& where) const {
  std::string directory = root_.file(kServerHost);
  if (!where.empty()) directory += "/" + where;
  return directory;
}

void IiParticipant::writeLine(const std::string& where, const std::string& line) {
  const std::string directory = directoryOf(where);
  auto found = inputs_.find(directory);
  // Only the first line to a directory waits for its FIFO, up to 5 seconds; later ones reuse the
  // descriptor.
  if (found == inputs_.end()) {
    found = inputs_.emplace(directory, openWhenReady(directory + "/in", 5.0)).first;
  }
  const std::string bytes = line + "\n";
  // The newline travels in the same write as the text. The descriptor is non-blocking, so a full
  // FIFO raises the error instead of stalling the test, and a partial write counts as failure too.
  if (::write(found->second, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("cannot write to ii: " + line);
  }
}

void IiParticipant::command(const std::string& line) {
  writeLine("", line);
}

void IiParticipant::say(const std::string& where, const std::string& line) {
  writeLine(where, line);
}

bool IiParticipant::join(const std::string& channel, double seconds) {
  command("/j " + channel);
  // For bob this looks for "bob(" in the channel's out file.
  return waitFor(channel, nickname_ + "(", seconds);
}

std::string IiParticipant::heard(const std::string& where) const {
  return readTextFile(directoryOf(where) + "/out");
}

bool IiParticipant::waitFor(const std::string& where, const std::string& text,
                            double seconds) const {
  // Each poll searches the whole file from its start, so text heard before the call also matches;
  // waiting for a repeated message needs wording that differs.
  return pollUntil(
      seconds, [&] { return heard(where).find(text) != std::string::npos; }, kPause);
}

}  // namespace yarnwick::e2e
