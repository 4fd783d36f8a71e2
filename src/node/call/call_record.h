#pragma once
// What the operator's log says of a call as a whole: how long it lasted,
// how many bytes went each way on the caller's line, and why it ended.
#include <cstddef>
#include <string>
#include <string_view>

#include "node/common/node_clock.h"

namespace yarnwick::node {

struct CallRecord {
  Millis started = 0;
  std::size_t fromCaller = 0;  // bytes the caller sent
  std::size_t toCaller = 0;    // bytes the caller was sent
};

// "call ended after 75 s, 120 bytes from the caller, 5301 to it: caller hung up"
std::string callEndedLine(const CallRecord& record, Millis now, std::string_view reason);

}  // namespace yarnwick::node
