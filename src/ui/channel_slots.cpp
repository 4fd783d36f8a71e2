#include "ui/channel_slots.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "ui/status_line.h"

namespace yarnwick {
namespace {

constexpr int kSlotCount = 3;

std::string& slot(SessionState& s, int number) {
  return s.channels.slots[number - 1];
}

bool occupied(SessionState& s, int number) {
  return !slot(s, number).empty();
}

// PgUp walks 1, 2, 3, 1; an index of 0 starts at slot 1.
int probeUp(int probe) {
  return probe >= kSlotCount ? 1 : probe + 1;
}

// PgDn walks 3, 2, 1, 3; an index of 0 starts at slot 3.
int probeDown(int probe) {
  return probe <= 1 ? kSlotCount : probe - 1;
}

// Moves the current-slot index to the next occupied slot in the direction
// of the step. Each slot is probed at most once: from an index of 1 to 3 the
// third probe is back at the start, and from 0 three probes cover them all.
bool selectChannel(SessionState& s, int (*step)(int)) {
  const int start = s.channels.currentSlotIndex;
  int probe = start;
  for (int probes = 0; probes < kSlotCount; ++probes) {
    probe = step(probe);
    if (probe == start) return false;
    if (occupied(s, probe)) {
      s.channels.currentSlotIndex = probe;
      s.currentChannel = slot(s, probe);
      return true;
    }
  }
  return false;
}

// The channel that becomes current when the current one is left: the first
// occupied slot holding some other name, or none.
std::string successorOf(SessionState& s, const std::string& leftChannel) {
  for (int number = 1; number <= kSlotCount; ++number) {
    if (occupied(s, number) && slot(s, number) != leftChannel) return slot(s, number);
  }
  return "";
}

}  // namespace

void addChannel(SessionState& s, const std::string& channel) {
  for (int number = 1; number <= kSlotCount; ++number) {
    if (!occupied(s, number)) {
      slot(s, number) = channel;
      s.currentChannel = channel;
      return;
    }
  }
  s.platform.console.printLine("*** No more channels allowed.");
  // The join notice that follows is printed after the status-line redraw,
  // which returns to the saved row: move that row past the refusal so the
  // notice does not overwrite it.
  saveOutputPosition(s);
  s.platform.serial.sendLine("PART " + channel);
}

void removeChannel(SessionState& s, const std::string& channel) {
  for (int number = 1; number <= kSlotCount; ++number) {
    if (isSameName(slot(s, number), channel)) {
      slot(s, number).clear();
      break;
    }
  }
  // The slot search ignores letter case, the current channel's does not.
  if (channel == s.currentChannel) s.currentChannel = successorOf(s, channel);
}

bool selectNextChannel(SessionState& s) {
  return selectChannel(s, probeUp);
}

bool selectPreviousChannel(SessionState& s) {
  return selectChannel(s, probeDown);
}

void listChannels(SessionState& s) {
  TextConsole& console = s.platform.console;
  console.setWindow(1, 23);
  console.locate(std::max(s.savedRow, 1), 1);
  console.printLine("*** Active Channels");
  for (int number = 1; number <= kSlotCount; ++number) {
    console.printLine(std::to_string(number) + ": " + slot(s, number));
  }
  s.savedRow = console.cursorRow();
}

}  // namespace yarnwick
