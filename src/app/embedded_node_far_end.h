#pragma once
// The embedded dial-up node as the far end of the serial port's local line,
// handed to the port by the program's entry.
#include <memory>
#include <string>

#include "platform/serial_port.h"

namespace yarnwick {

std::unique_ptr<LocalFarEnd> startEmbeddedNode(int lineFd, int bitsPerSecond,
                                               const std::string& options);

}  // namespace yarnwick
