#include "ui/input_history.h"

#include <algorithm>

namespace yarnwick {
namespace {

// What an empty slot recalls: the edit restarts with one blank typed.
const std::string kBlankLine = " ";

}  // namespace

void storeInHistory(InputHistory& history, const std::string& line) {
  if (line.empty()) return;
  auto& slots = history.slots;
  std::move(slots.begin() + 1, slots.begin() + kHistoryNewestSlot + 1, slots.begin());
  slots[kHistoryNewestSlot] = line;
  history.browseIndex = kHistoryEmptySlot;
}

// The index may stand at -1 between key presses; Up then wraps to slot 50,
// which is always empty.
std::string historyBack(InputHistory& history) {
  int& index = history.browseIndex;
  if (index > -1) --index;
  if (index <= -1) index = kHistoryEmptySlot;
  if (!history.slots[index].empty()) return history.slots[index];
  --index;
  return kBlankLine;
}

// Down wraps from 49 straight to 0, so it never reads slot 50.
std::string historyForward(InputHistory& history) {
  int& index = history.browseIndex;
  if (index < kHistoryEmptySlot) ++index;
  if (index >= kHistoryEmptySlot) index = 0;
  if (!history.slots[index].empty()) return history.slots[index];
  ++index;
  return kBlankLine;
}

}  // namespace yarnwick
