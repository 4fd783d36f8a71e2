#pragma once
// The serial port that carries modem, terminal-server and IRC traffic.
// Failures are reported through the FaultRelay the port was built with:
// 64 bad speed or option text, 68 no such port, 52 any use of a port that
// did not open, 69 received bytes lost to a full receive buffer, 57 a line
// fault. A failing call has no effect (a read yields an empty text).
#include <cstddef>
#include <string>
#include <string_view>

namespace yarnwick {

class SerialLine {
 public:
  static constexpr int kReceiveBufferSize = 32767;
  static constexpr int kTransmitBufferSize = 512;

  virtual ~SerialLine() = default;
  // Opens the port with an option text such as "COM1: 2400,E,7,1,RB32767,RS,DS0".
  virtual void open(std::string_view optionText) = 0;
  // Received bytes not yet read. Never fails, 0 when the port is not open.
  virtual int bytesWaiting() = 0;
  // Waits until n bytes have arrived and returns them.
  virtual std::string read(int n) = 0;
  // Appends the bytes already at hand, up to and including the first `stop`
  // byte, and returns how many: the bytes read(1) would hand out one by
  // one, for the cost of one call. 0 when the next byte needs read(1)
  // itself (none at hand, or one whose reading does more than hand it out).
  virtual std::size_t readRunThrough(char /*stop*/, std::string& /*into*/) { return 0; }
  // Waits at most the given time for a received byte; true when one waits.
  // Lets idle polls sleep instead of spinning.
  virtual bool awaitByte(double seconds) = 0;
  // Free room in the transmit buffer.
  virtual int transmitSpace() = 0;
  // The text's bytes followed by one carriage return.
  virtual void sendLine(std::string_view text) = 0;
  // The text's bytes alone.
  virtual void sendText(std::string_view text) = 0;
  // Sends what waits, then drops DTR and RTS.
  virtual void close() = 0;
  // A descriptor that polls readable while received bytes wait (or may be
  // read); -1 if none. It may change as bytes come and go: ask before each
  // wait.
  virtual int wakeDescriptor() const = 0;
  // Why the last open failed, in words; empty when it did not fail.
  virtual std::string openFailure() const { return ""; }
};

}  // namespace yarnwick
