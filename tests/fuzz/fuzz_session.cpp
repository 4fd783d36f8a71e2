/*
 * Sets up a client session on scripted devices for one fuzz input. The constructor routes reported
 * errors to raiseError and fills in fixed settings; takeSessionValues may then replace names,
 * channels and flags from the input, and startSession draws the page. The directory is shared by
 * the sessions of a process, so files written for one input remain for the next.
 */
#include "fuzz/fuzz_session.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "ui/status_line.h"

namespace yarnwick::fuzzing {
namespace {

// One directory serves every input of a fuzzing process: creating one per
// input would cost more than running the input. It holds a help topic so
// that the pager runs too.
const std::filesystem::path& processDirectory() {
  static const std::filesystem::path directory = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "yarnwick-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the path is taken from pattern only
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path made = pattern;
    std::filesystem::create_directories(made / "help");
    std::FILE* topic = std::fopen((made / "help" / "topics.hlp").c_str(), "wb");
    for (int line = 1; line <= 30 && topic != nullptr; ++line) std::fprintf(topic, "line %d\r\n", line);
    if (topic != nullptr) std::fclose(topic);
    return made;
  }();
  return directory;
}

}  // namespace

FuzzSession::FuzzSession()
    : directory_(processDirectory()),
      files(relay, directory_.string()),
      s(Platform{console, serial, system, files}) {
  relay.connect([this](int errorNumber) { raiseError(s, errorNumber); });
  s.rc.versionLine = "1.00";
  s.rc.serverHost = "irc.tolva.net";
  s.rc.helpDirectory = "help";
  s.rc.logDirectory = "logs";
  s.nickname = "me";
}

FuzzSession::~FuzzSession() { files.closeAll(); }

void FuzzSession::takeSessionValues(InputCursor& input) {
  s.nickname = input.word();
  s.ignoredNickname = input.word();
  s.privatePartner = input.word();
  for (std::string& slot : s.channels.slots) slot = input.word();
  // The channel and the slot index come from separate bytes, so they need not agree; the index
  // ranges from 0 to 3. An exhausted input gives zeros and empty names.
  s.currentChannel = s.channels.slots[input.byte() % 3];
  s.channels.currentSlotIndex = input.byte() % 4;
  const std::uint8_t flags = input.byte();
  s.awayFlag = (flags & 1) != 0;
  s.insertFlag = (flags & 2) != 0;
  s.namesEndSuppression = (flags & 4) != 0;
  s.previousNickname = input.word();
}

void FuzzSession::startSession() {
  console.selectPages(1, 1);
  console.setColors(7, 0);
  console.clearWindow();
  s.mainLoopStarted = true;
  run([this] { redrawStatusLine(s); });
}

}  // namespace yarnwick::fuzzing
