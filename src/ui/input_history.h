#pragma once
// The session's input history: storing a finished line and walking back and
// forth through the stored ones with the browse index.
#include <string>

#include "session/session_state.h"

namespace yarnwick {

inline constexpr int kHistoryNewestSlot = 49;
inline constexpr int kHistoryEmptySlot = 50;  // never written

// Shifts the stored lines down by one, dropping slot 0, and keeps the line
// in slot 49; the browse index becomes 50. Empty lines are not stored.
void storeInHistory(InputHistory& history, const std::string& line);

// The text the edit restarts with after Up or Down: the stored line at the
// new browse index, or a single blank when that slot is empty.
std::string historyBack(InputHistory& history);
std::string historyForward(InputHistory& history);

}  // namespace yarnwick
