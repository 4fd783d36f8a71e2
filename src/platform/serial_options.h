#pragma once
// The option text a serial port is opened with, such as
// "COM1: 2400,E,7,1,RB32767,RS,DS0": the port, the speed, the framing and
// the handshake options, checked before any device is touched.
#include <string>
#include <string_view>

namespace yarnwick {

struct SerialOptions {
  int port = 0;
  int speed = 0;
};

// errorNumber 0: the text is good and options holds what it says; 64: a
// speed the port does not offer or a malformed option; 68: a port the
// machine lacks. The reason says what is wrong in words.
struct SerialOptionCheck {
  int errorNumber = 0;
  SerialOptions options;
  std::string reason;
};

SerialOptionCheck parseSerialOptions(std::string_view optionText);

}  // namespace yarnwick
