#pragma once
// The one set of session values that every part of the client reads and
// writes. Text values are byte strings in code page 437.
#include <array>
#include <string>

#include "session/platform.h"

namespace yarnwick {

// The ten values of the ircrc file, read once at start-up.
struct RcSettings {
  std::string versionLine;
  std::string dialCommand;
  std::string phoneNumber;
  std::string serverHost;
  std::string portNumber;
  std::string speed;
  std::string helpDirectory;
  std::string logDirectory;
  std::string userName;
  std::string fullName;
};

// Up to three joined channels; index 0 means no slot chosen yet.
struct ChannelSlots {
  std::array<std::string, 3> slots;  // slot n is slots[n - 1]
  int currentSlotIndex = 0;
};

// The last 50 entered lines, newest in slot 49; slot 50 stays empty.
struct InputHistory {
  std::array<std::string, 51> slots;
  int browseIndex = 0;
};

// Who handles a raised error at the moment.
// ShellCommand stands while the shell escape starts its command.
enum class ErrorTarget { ProgramWide, Configuration, HelpFile, ShellCommand };

struct SessionState;
// How an armed target that owns its handling deals with a fault.
using FaultRoute = void (*)(SessionState& s, int errorNumber);

struct SessionState {
  explicit SessionState(Platform services) : platform(services) {}

  Platform platform;

  std::string commandTail;
  std::string nickname;
  std::string previousNickname;
  RcSettings rc;

  std::string currentChannel;
  ChannelSlots channels;
  std::string privatePartner;
  bool awayFlag = false;
  std::string ignoredNickname;
  bool recordingFlag = false;

  bool insertFlag = true;
  InputHistory history;

  bool namesEndSuppression = false;  // the next end of a name list is not shown

  // Where output continues in the scrolling area: always the start of this
  // row. 0: nothing saved yet, read as 1.
  int savedRow = 0;

  std::string enteredLine;  // the line being handled in this pass of the main loop

  // Error handling.
  ErrorTarget errorTarget = ErrorTarget::ProgramWide;
  FaultRoute faultRoute = nullptr;  // the armed target's own handling, if any
  bool handlingError = false;
  bool mainLoopStarted = false;
  int lastErrorNumber = 0;  // the latest fault raised, 0 until one is

  // Open files owned by the session log and the help viewer; 0 when none.
  FileHandle logFile = 0;
  FileHandle helpFile = 0;
};

}  // namespace yarnwick
