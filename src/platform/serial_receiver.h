#pragma once
// The receiving half of the serial port: a thread that takes in what the
// line delivers, in blocks, as the serial hardware did in the background,
// and keeps it in the receive buffer until the program reads it. A byte
// that finds the buffer full is dropped and the next read reports 69; a
// failed read of the line reports 57 at the next read and reading goes on.
// When the far end goes away the line delivers "\r\nNO CARRIER\r\n" once,
// as a modem does when the carrier drops.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/byte_ring.h"

namespace yarnwick {

class SerialReceiver {
 public:
  // Reading of lineFd starts at once; the descriptor stays the caller's and
  // must outlive the receiver.
  // When full, a receiver that holds back stops reading the line, so the far
  // end waits instead of losing bytes; otherwise a byte that finds the
  // buffer full is dropped, as on a serial port.
  enum class WhenFull { Drop, HoldBack };
  SerialReceiver(int lineFd, std::size_t capacity, WhenFull whenFull = WhenFull::Drop);
  ~SerialReceiver();  // stops reading and waits for the thread
  SerialReceiver(const SerialReceiver&) = delete;
  SerialReceiver& operator=(const SerialReceiver&) = delete;

  struct Taken {
    std::string bytes;
    int fault = 0;  // 69 or 57 when a fault was due; then no bytes
  };

  // Read without the lock, so that counting costs what reading a number
  // costs; it may lag a block still being stored.
  int waiting() const { return waiting_.load(std::memory_order_acquire); }
  // Waits until n bytes are there and takes them. A fault that is due
  // comes back instead, alone: a lost byte (69) before a line fault (57).
  // With holdWake the wake descriptor stays readable for the bytes taken
  // (as holdWake(true) would, without lowering and raising it in between).
  Taken take(std::size_t n, bool holdWake = false);
  // While the caller holds bytes it took but has not handed out yet, the
  // wake descriptor stays readable; released once they are gone.
  void holdWake(bool held);
  // Waits at most the given time for a byte; true when one is there.
  bool awaitByte(double seconds);
  // False when the receiver could not be set up (no descriptors left); it
  // then receives nothing.
  bool ready() const { return stopFd_ >= 0 && wakeFd_ >= 0 && roomFd_ >= 0; }
  // Readable while bytes wait.
  int wakeDescriptor() const { return wakeFd_; }
  // The far end has gone and everything it sent has been taken in.
  bool linkEnded() const;

 private:
  void readLoop();
  bool reportLineFault();
  // Holding back: how much may be read now; 0 after a wait for room or stop.
  std::size_t roomToRead(bool& stopped);
  void deliver(std::string_view data);
  void endOfLink();
  void offerCarrierLoss();
  // After every change of the ring: the count for waiting() and the wake
  // descriptor follow it.
  void updateWake();
  bool wakeHeld_ = false;
  int dueFault();

  const int lineFd_;
  const int stopFd_;
  const int wakeFd_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  ByteRing ring_;
  std::atomic<int> waiting_{0};  // ring_.size(), kept for waiting()
  bool wakeRaised_ = false;
  bool overflow_ = false;
  bool lineFault_ = false;
  bool carrierLossPending_ = false;
  bool ended_ = false;
  const WhenFull whenFull_;
  int roomFd_ = -1;  // raised when a held-back reader may read again
  bool waitingForRoom_ = false;
  std::thread reader_;
};

}  // namespace yarnwick
