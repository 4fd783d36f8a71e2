#include "platform/serial_receiver.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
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
// Holding back, one read takes up to this much of what the line has.
constexpr std::size_t kHeldBackReadSize = 8 * kBlockSize;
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

SerialReceiver::SerialReceiver(int lineFd, std::size_t capacity, WhenFull whenFull,
                               ThreadSleep& sleep)
    : lineFd_(lineFd),
      stopFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      ring_(capacity),
      whenFull_(whenFull),
      sleep_(sleep) {
  if (!ready()) return;
  if (whenFull_ == WhenFull::Drop) {
    reader_ = std::thread([this] { readLoop(); });
  } else {
    // Stays readable: it is the one waited on while bytes wait.
    signal(wakeFd_);
  }
}

SerialReceiver::~SerialReceiver() {
  if (reader_.joinable()) {
    signal(stopFd_);
    reader_.join();
  }
  if (stopFd_ >= 0) ::close(stopFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SerialReceiver::readWhatWaits() {
  if (ended_ || std::chrono::steady_clock::now() < retryAt_) return;
  const std::size_t room = ring_.room();
  if (room == 0) return;
  readBlock_.resize(kHeldBackReadSize);  // once: a read does not clear it again
  const ssize_t got =
      ::recv(lineFd_, readBlock_.data(), std::min(room, readBlock_.size()), MSG_DONTWAIT);
  if (got > 0) {
    deliver(std::string_view(readBlock_.data(), static_cast<std::size_t>(got)));
  } else if (got == 0 || farEndGone(errno)) {
    endOfLink();
  } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
    std::lock_guard lock(mutex_);
    lineFault_ = true;
    retryAt_ =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kFaultPauseMilliseconds);
  }
}

void SerialReceiver::awaitLine(int timeoutMs) {
  const int line = wakeDescriptor();
  if (line == wakeFd_) return;  // bytes wait already
  if (line < 0) {
    if (ended_) {
      // Nothing can come; a bounded wait still passes, so that an idle poll does not spin.
      if (timeoutMs > 0) sleep_.poll({}, timeoutMs);
      return;
    }
    // A fault a moment ago: the line is tried again once the pause is over.
    const auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(
                           retryAt_ - std::chrono::steady_clock::now())
                           .count();
    const int untilRetry = static_cast<int>(std::max<std::int64_t>(pause, 0)) + 1;
    sleep_.poll({}, timeoutMs < 0 ? untilRetry : std::min(timeoutMs, untilRetry));
    return;
  }
  pollfd watched{line, POLLIN, 0};
  while (sleep_.poll(std::span<pollfd>(&watched, 1), timeoutMs) < 0 && errno == EINTR) {
  }
}

int SerialReceiver::waiting() {
  if (whenFull_ == WhenFull::HoldBack && ring_.size() == 0) readWhatWaits();
  return counted();
}

int SerialReceiver::wakeDescriptor() const {
  if (whenFull_ == WhenFull::Drop) return wakeFd_;
  if (ring_.size() > 0) return wakeFd_;
  // A line that has ended, or failed a moment ago, has nothing to wait for.
  if (ended_ || std::chrono::steady_clock::now() < retryAt_) return -1;
  return lineFd_;
}

void SerialReceiver::readLoop() {
  // Signals meant for the program (terminal resize, end, hang-up of the
  // terminal) are left to the main thread, which owns the screen.
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::array<char, kBlockSize> block{};
  for (;;) {
    std::array<pollfd, 2> watched{pollfd{lineFd_, POLLIN, 0}, pollfd{stopFd_, POLLIN, 0}};
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno != EINTR && reportLineFault()) return;
      continue;
    }
    if (watched[1].revents != 0) return;
    const short events = watched[0].revents;
    if ((events & POLLNVAL) != 0) return endOfLink();
    if ((events & (POLLIN | POLLHUP | POLLERR)) == 0) continue;

    const ssize_t got = ::read(lineFd_, block.data(), block.size());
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

void SerialReceiver::updateWake() {
  waiting_.store(static_cast<int>(ring_.size()), std::memory_order_release);
  if (whenFull_ == WhenFull::HoldBack) return;  // its wake descriptor is chosen when asked
  const bool bytesWait = ring_.size() > 0;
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

SerialReceiver::Taken SerialReceiver::take(std::size_t n) {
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
      offerCarrierLoss();
      updateWake();
    } else if (whenFull_ == WhenFull::HoldBack) {
      if (ended_ && !carrierLossPending_) {
        taken.bytes += ring_.take(ring_.size());  // nothing more can come
        break;
      }
      lock.unlock();
      readWhatWaits();
      if (ring_.size() < wanted && ring_.room() > 0) awaitLine(-1);
      lock.lock();
    } else {
      arrived_.wait(lock);
    }
  }
  return taken;
}

bool SerialReceiver::awaitByte(double seconds) {
  const double limit = std::clamp(seconds, 0.0, kLongestWait);
  if (whenFull_ == WhenFull::HoldBack) {
    if (waiting() > 0) return true;
    awaitLine(static_cast<int>(limit * 1000));
    return waiting() > 0;
  }
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::duration<double>(limit),
                           [this] { return ring_.size() > 0; });
}

bool SerialReceiver::linkEnded() {
  if (whenFull_ == WhenFull::HoldBack) readWhatWaits();
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace yarnwick
