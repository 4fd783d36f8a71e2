#pragma once
// The node's line as a real serial port, for a vintage PC on a cable. The
// caller hanging up shows as its DTR (our DSR or carrier) dropping.
#include <string>

namespace yarnwick::node {

class SerialDevice {
 public:
  // Throws std::runtime_error when the port cannot be opened or set.
  SerialDevice(const std::string& path, int bitsPerSecond, bool sevenBit);
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  int fd() const { return fd_; }
  // True once, when the caller's DTR has dropped after being seen raised.
  bool callerDropped();

 private:
  int fd_ = -1;
  bool raised_ = false;
};

}  // namespace yarnwick::node
