#pragma once
// The session log IRC.LOG: recording on and off, and the lines it takes.
#include <string_view>

#include "session/session_state.h"

namespace yarnwick {

// /log: starts recording into IRC.LOG when off, stops it when on.
void toggleRecording(SessionState& s);
// Appends one shown line to the log while recording.
void copyLogLine(SessionState& s, std::string_view text);

}  // namespace yarnwick
