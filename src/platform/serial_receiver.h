#pragma once
// The receiving half of the serial port: takes in what the line delivers,
// in blocks, and keeps it in the receive buffer until the program reads it.
// A line with hardware behind it (a device, a pty) is read by a thread, as
// the serial hardware did in the background: a byte that finds the buffer
// full is dropped and the next read reports 69. A socket's far end is a
// program that can wait, so its bytes are read when the program looks for
// them, as many as the buffer has room for, with no thread to wake in
// between. A failed read of the line reports 57 at the next read and
// reading goes on.
// When the far end goes away the line delivers "\r\nNO CARRIER\r\n" once,
// as a modem does when the carrier drops.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/byte_ring.h"
#include "platform/thread_sleep.h"

namespace yarnwick {

class SerialReceiver {
 public:
  // Reading of lineFd starts at once; the descriptor stays the caller's and
  // must outlive the receiver.
  // When full, a receiver that holds back stops reading the line, so the far
  // end waits instead of losing bytes (it reads when asked, without a
  // thread); otherwise a byte that finds the buffer full is dropped, as on a
  // serial port.
  // A receiver that holds back waits for the line in sleeps of `sleep`'s.
  enum class WhenFull { Drop, HoldBack };
  SerialReceiver(int lineFd, std::size_t capacity, WhenFull whenFull, ThreadSleep& sleep);
  ~SerialReceiver();  // stops reading and waits for the thread
  SerialReceiver(const SerialReceiver&) = delete;
  SerialReceiver& operator=(const SerialReceiver&) = delete;

  struct Taken {
    std::string bytes;
    int fault = 0;  // 69 or 57 when a fault was due; then no bytes
  };

  // Read without the lock, so that counting costs what reading a number
  // costs; it may lag a block still being stored.
  int counted() const { return waiting_.load(std::memory_order_acquire); }
  // The same, but a receiver that holds back first reads the line when its
  // buffer is empty.
  int waiting();
  // Waits until n bytes are there and takes them. A fault that is due
  // comes back instead, alone: a lost byte (69) before a line fault (57).
  Taken take(std::size_t n);
  // Waits at most the given time for a byte; true when one is there.
  bool awaitByte(double seconds);
  // False when the receiver could not be set up (no descriptors left); it
  // then receives nothing.
  bool ready() const { return stopFd_ >= 0 && wakeFd_ >= 0; }
  // Readable while bytes wait (or, holding back, may be read): to be asked
  // anew before every wait. -1 when nothing more can come.
  int wakeDescriptor() const;
  // The far end has gone and everything it sent has been taken in.
  bool linkEnded();

 private:
  void readLoop();
  bool reportLineFault();
  // Holding back: reads what the line has, as much as fits, without waiting.
  void readWhatWaits();
  // Holding back: waits at most timeoutMs (-1: no limit) for the line.
  void awaitLine(int timeoutMs);
  void deliver(std::string_view data);
  void endOfLink();
  void offerCarrierLoss();
  // After every change of the ring: the count for waiting() and the wake
  // descriptor follow it.
  void updateWake();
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
  ThreadSleep& sleep_;
  // Holding back: the line is read again no sooner than this after a fault.
  std::chrono::steady_clock::time_point retryAt_{};
  std::vector<char> readBlock_;  // holding back: what one read of the line takes in
  std::thread reader_;
};

}  // namespace yarnwick
