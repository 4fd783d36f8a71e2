#pragma once
// The serial port on Linux. Where port 1 or 2 leads is set by the
// environment variable YARNWICK_COM1 or YARNWICK_COM2:
//   a device path   a serial device or pty, set up as the PC's port was;
//   tcp:HOST:PORT   a TCP connection that carries the raw bytes;
//   unset or empty  one end of a local line whose far end the program
//                   serves itself (the embedded dial-up node), configured
//                   by YARNWICK_NODE_OPTIONS.
// A reader thread fills the receive buffer of a device in the background;
// the far end of a local line is served on the program's own thread, in
// its sleeps. Sending happens at once, in order, and never times out.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fault_relay.h"
#include "platform/serial_line.h"
#include "platform/serial_transports.h"
#include "platform/thread_sleep.h"

namespace yarnwick {

class SerialReceiver;

// Whatever serves the far end of a local line, in the sleeps of the
// program's thread; it stops when destroyed.
class LocalFarEnd : public ThreadSleep::Guest {};

class SerialPort : public SerialLine {
 public:
  using Environment = std::function<std::string(std::string_view)>;
  // Starts serving the far end of a local line: its descriptor (now owned by
  // what is made), the port's speed and YARNWICK_NODE_OPTIONS. Options it
  // cannot use are refused with std::invalid_argument saying why, the
  // descriptor left to the port.
  using LocalFarEndFactory = std::function<std::unique_ptr<LocalFarEnd>(
      int farEndFd, int bitsPerSecond, const std::string& options)>;

  // Without a factory a port left unset does not open.
  // Every wait of the port is a sleep of `sleep`'s, which serves the far
  // end of a local line.
  SerialPort(const FaultRelay& faults, ThreadSleep& sleep, Environment environment,
             LocalFarEndFactory makeLocalFarEnd = {});
  ~SerialPort() override;  // closes (flushes what waits, then drops DTR)
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  void open(std::string_view optionText) override;
  int bytesWaiting() override;
  std::string read(int n) override;
  std::size_t readRunThrough(char stop, std::string& into) override;
  bool awaitByte(double seconds) override;
  int transmitSpace() override;
  void sendLine(std::string_view text) override;
  void sendText(std::string_view text) override;
  void close() override;
  int wakeDescriptor() const override;
  std::string openFailure() const override { return openFailure_; }

  // The far end has gone and everything it sent is in the receive buffer.
  bool linkEnded();
  // Runs before every wait for a received byte, so the screen can be
  // brought up to date while the program waits on the line.
  void setBeforeWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }

 private:
  std::function<void()> beforeWait_;
  bool usable();
  // Returns why the far end could not be reached, empty once it is.
  std::string reachFarEnd(int port, int speed);
  void send(std::string text);
  void shutDown();
  // read() past its one-byte fast path: takes a new batch when the staged
  // one is used up.
  std::string readStaged(int n);

  const FaultRelay& faults_;
  ThreadSleep& sleep_;
  Environment environment_;
  LocalFarEndFactory makeLocalFarEnd_;
  LineEnd line_;
  std::unique_ptr<LocalFarEnd> localFarEnd_;
  std::string openFailure_;
  std::unique_ptr<SerialReceiver> receiver_;
  // Bytes taken from the receive buffer in one go and handed out from here,
  // so that reading a line byte by byte does not lock the buffer per byte.
  std::string staged_;
  std::size_t stagedAt_ = 0;
  std::size_t stagedLeft() const { return staged_.size() - stagedAt_; }
  // Always readable: the wake descriptor while staged bytes wait.
  int stagedWake_ = -1;
};

}  // namespace yarnwick
