#pragma once
// The far ends a serial port can lead to on Linux: a serial device or pty
// set up as the PC's port was (raw, 7 data bits, even parity, 1 stop bit,
// modem lines ignored, no flow control, DTR raised), a TCP connection that
// carries the raw bytes, or one end of a local socket pair.
#include <functional>
#include <string>
#include <string_view>

namespace yarnwick {

struct LineEnd {
  int fd = -1;  // -1: the far end could not be reached
  bool isSocket = false;
  bool isTerminal = false;
  bool isLocalPair = false;
};

LineEnd openSerialDevice(const std::string& path, int speed);
// "HOST:PORT"; a numeric IPv6 host is written in brackets.
LineEnd connectTcpLine(std::string_view hostAndPort);
// Returns the near end; farFd receives the other one.
LineEnd openLocalLinePair(int& farFd);

// Errors of a read or write that mean the far end is no longer there.
bool farEndGone(int errorCode);

// Writes every byte, waiting as long as the line needs. A local pair is
// written without blocking, and awaitRoom(fd) waits whenever it is full.
// Returns 0, or the errno of a write that failed.
int sendAll(const LineEnd& line, std::string_view bytes,
            const std::function<void(int fd)>& awaitRoom);
// Bytes handed to the line that have not yet left the machine. What is
// written to a local pair is with the far end at once.
int queuedForSending(const LineEnd& line);
// Lets what waits go out, then drops DTR and RTS (or ends the sending
// half of a connection).
void hangUp(const LineEnd& line);
void closeLine(LineEnd& line);

}  // namespace yarnwick
