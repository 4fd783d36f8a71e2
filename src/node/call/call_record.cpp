/*
 * Builds the log text for a finished call.
 */
#include "node/call/call_record.h"

namespace yarnwick::node {

std::string callEndedLine(const CallRecord& record, Millis now, std::string_view reason) {
  // Adding 500 rounds to the nearest second: 1499 ms gives 1, 1500 gives 2.
  const Millis seconds = (now - record.started + 500) / 1000;
  return "call ended after " + std::to_string(seconds) + " s, " +
         std::to_string(record.fromCaller) + " bytes from the caller, " +
         std::to_string(record.toCaller) + " to it: " + std::string(reason);
}

}  // namespace yarnwick::node
