#pragma once
// A fault relay for tests of a single platform service: it records every
// error number raised and lets the caller carry on.
#include <vector>

#include "platform/fault_relay.h"

namespace yarnwick::testing {

struct RecordedFaults {
  RecordedFaults() {
    relay.connect([this](int errorNumber) { numbers.push_back(errorNumber); });
  }
  RecordedFaults(const RecordedFaults&) = delete;
  RecordedFaults& operator=(const RecordedFaults&) = delete;

  // The numbers raised since the last call.
  std::vector<int> take() {
    std::vector<int> raised;
    raised.swap(numbers);
    return raised;
  }

  FaultRelay relay;
  std::vector<int> numbers;
};

}  // namespace yarnwick::testing
