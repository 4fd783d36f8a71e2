// PLACEHOLDER: replaced by the real implementation.
#include "ui/channel_slots.h"
namespace yarnwick {
void addChannel(SessionState& s, const std::string& channel) { s.currentChannel = channel; }
void removeChannel(SessionState&, const std::string&) {}
bool selectNextChannel(SessionState&) { return false; }
bool selectPreviousChannel(SessionState&) { return false; }
void listChannels(SessionState&) {}
}  // namespace yarnwick
