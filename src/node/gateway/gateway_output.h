#pragma once
// What one step of the gateway hands on: whole lines without line end for
// each side. Lines for the caller are UTF-8 with no control byte left; the
// terminal server encodes them for the line and ends each one.
#include <string>
#include <vector>

namespace yarnwick::node {

struct GatewayOutput {
  std::vector<std::string> toCaller;
  std::vector<std::string> toServer;
  // Some line for the caller holds a byte above 127 and needs the line's
  // code page; without it every line is printable ASCII and goes as it is.
  bool eightBit = false;
};

}  // namespace yarnwick::node
