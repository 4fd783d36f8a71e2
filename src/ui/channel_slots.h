#pragma once
// The channels the user is in, one of them current.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

void addChannel(SessionState& s, const std::string& channel);
void removeChannel(SessionState& s, const std::string& channel);
// True when another slot became current.
bool selectNextChannel(SessionState& s);
bool selectPreviousChannel(SessionState& s);
void listChannels(SessionState& s);

}  // namespace yarnwick
