#include "platform/serial_receiver.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>

#include "platform/error_numbers.h"
#include "platform/serial_transports.h"

namespace yarnwick {
namespace {

constexpr std::string_view kCarrierLoss = "\r\nNO CARRIER\r\n";
constexpr std::size_t kBlockSize = 4096;
// After a failed read the line is tried again this much later, so that a
// lasting fault does not keep the thread busy.
constexpr int kFaultPauseMilliseconds = 100;
// Keeps a wait's deadline within what the clock can represent.
constexpr double kLongestWait = 86400.0;

void signal(int eventFd) {
  const std::uint64_t one = 1;
  while (::write(eventFd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void drain(int eventFd) {
  std::uint64_t count = 0;
  while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
  }
}

}  // namespace

SerialReceiver::SerialReceiver(int lineFd, std::size_t capacity, WhenFull whenFull)
    : lineFd_(lineFd),
      stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      ring_(capacity),
      whenFull_(whenFull),
      roomFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (ready()) reader_ = std::thread([this] { readLoop(); });
}

SerialReceiver::~SerialReceiver() {
  if (reader_.joinable()) {
    signal(stopFd_);
    reader_.join();
  }
  if (stopFd_ >= 0) ::close(stopFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (roomFd_ >= 0) ::close(roomFd_);
}

std::size_t SerialReceiver::roomToRead(bool& stopped) {
  stopped = false;
  {
    std::lock_guard lock(mutex_);
    const std::size_t room = ring_.room();
    if (room > 0) return std::min(room, kBlockSize);
    waitingForRoom_ = true;
  }
  std::array<pollfd, 2> watched{pollfd{roomFd_, POLLIN, 0}, pollfd{stopFd_, POLLIN, 0}};
  while (::poll(watched.data(), watched.size(), -1) < 0 && errno == EINTR) {
  }
  stopped = watched[1].revents != 0;
  drain(roomFd_);
  return 0;
}

void SerialReceiver::readLoop() {
  // Signals meant for the program (terminal resize, end, hang-up of the
  // terminal) are left to the main thread, which owns the screen.
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::array<char, kBlockSize> block{};
  for (;;) {
    std::size_t wanted = block.size();
    if (whenFull_ == WhenFull::HoldBack) {
      bool stopped = false;
      wanted = roomToRead(stopped);
      if (stopped) return;
      if (wanted == 0) continue;
    }
    std::array<pollfd, 2> watched{pollfd{lineFd_, POLLIN, 0}, pollfd{stopFd_, POLLIN, 0}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno != EINTR && reportLineFault()) return;
      continue;
    }
    if (watched[1].revents != 0) return;
    const short events = watched[0].revents;
    if ((events & POLLNVAL) != 0) return endOfLink();
    if ((events & (POLLIN | POLLHUP | POLLERR)) == 0) continue;

    const ssize_t got = ::read(lineFd_, block.data(), wanted);
    if (got > 0) {
      deliver(std::string_view(block.data(), static_cast<std::size_t>(got)));
    } else if (got == 0 || farEndGone(errno) || (errno == EIO && (events & POLLHUP) != 0)) {
      return endOfLink();
    } else if (errno != EINTR && errno != EAGAIN && reportLineFault()) {
      return;
    }
  }
}

// Marks a line fault for the next read, then pauses before the line is
// tried again. True when the receiver is being stopped meanwhile.
bool SerialReceiver::reportLineFault() {
  {
    std::lock_guard lock(mutex_);
    lineFault_ = true;
  }
  arrived_.notify_all();
  pollfd stop{stopFd_, POLLIN, 0};
  return ::poll(&stop, 1, kFaultPauseMilliseconds) > 0;
}

void SerialReceiver::deliver(std::string_view data) {
  std::string bytes(data);
  // Seven data bits: the top bit of every byte is not part of it.
  for (char& c : bytes) c = static_cast<char>(c & 0x7F);
  {
    std::lock_guard lock(mutex_);
    if (ring_.put(bytes) < bytes.size()) overflow_ = true;
    updateWake();
  }
  arrived_.notify_all();
}

void SerialReceiver::endOfLink() {
  {
    std::lock_guard lock(mutex_);
    carrierLossPending_ = true;
    ended_ = true;
    offerCarrierLoss();
  }
  arrived_.notify_all();
}

// The carrier-loss text is held back until the buffer has room for all of
// it, so that the program learns of the loss however full the buffer was.
void SerialReceiver::offerCarrierLoss() {
  if (!carrierLossPending_ || ring_.room() < kCarrierLoss.size()) return;
  ring_.put(kCarrierLoss);
  carrierLossPending_ = false;
  updateWake();
}

void SerialReceiver::holdWake(bool held) {
  std::lock_guard lock(mutex_);
  wakeHeld_ = held;
  updateWake();
}

void SerialReceiver::updateWake() {
  waiting_.store(static_cast<int>(ring_.size()), std::memory_order_release);
  const bool bytesWait = ring_.size() > 0 || wakeHeld_;
  if (bytesWait == wakeRaised_) return;
  if (bytesWait) {
    signal(wakeFd_);
  } else {
    drain(wakeFd_);
  }
  wakeRaised_ = bytesWait;
}

int SerialReceiver::dueFault() {
  if (overflow_) {
    overflow_ = false;
    return error::kReceiveOverflow;
  }
  if (lineFault_) {
    lineFault_ = false;
    return error::kDeviceIoError;
  }
  return 0;
}

SerialReceiver::Taken SerialReceiver::take(std::size_t n, bool holdWake) {
  std::unique_lock lock(mutex_);
  Taken taken;
  while (taken.bytes.size() < n) {
    if (taken.bytes.empty()) {
      taken.fault = dueFault();
      if (taken.fault != 0) return taken;
    }
    const std::size_t wanted = n - taken.bytes.size();
    // A read larger than the buffer is served in pieces as it fills.
    if (ring_.size() >= wanted || ring_.room() == 0) {
      taken.bytes += ring_.take(wanted);
      if (holdWake) wakeHeld_ = true;
      offerCarrierLoss();
      updateWake();
      // A held-back reader is woken once a block fits, not for every byte
      // taken, so that a flood moves in blocks.
      if (waitingForRoom_ && ring_.room() >= std::min(kBlockSize, ring_.capacity() / 2)) {
        waitingForRoom_ = false;
        signal(roomFd_);
      }
    } else {
      arrived_.wait(lock);
    }
  }
  return taken;
}

bool SerialReceiver::awaitByte(double seconds) {
  std::unique_lock lock(mutex_);
  const auto limit = std::chrono::duration<double>(std::clamp(seconds, 0.0, kLongestWait));
  return arrived_.wait_for(lock, limit, [this] { return ring_.size() > 0; });
}

bool SerialReceiver::linkEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace yarnwick
