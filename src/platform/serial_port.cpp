#include "platform/serial_port.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/error_numbers.h"
#include "platform/serial_options.h"
#include "platform/serial_receiver.h"

namespace yarnwick {
namespace {

constexpr std::string_view kTcpPrefix = "tcp:";

}  // namespace

SerialPort::SerialPort(const FaultRelay& faults, ThreadSleep& sleep, Environment environment,
                       LocalFarEndFactory makeLocalFarEnd)
    : faults_(faults),
      sleep_(sleep),
      environment_(std::move(environment)),
      makeLocalFarEnd_(std::move(makeLocalFarEnd)),
      stagedWake_(::eventfd(1, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SerialPort::~SerialPort() {
  close();
  if (stagedWake_ >= 0) ::close(stagedWake_);
}

void SerialPort::open(std::string_view optionText) {
  shutDown();
  openFailure_.clear();
  const SerialOptionCheck check = parseSerialOptions(optionText);
  if (check.errorNumber != 0) {
    openFailure_ = check.reason;
    return faults_.raise(check.errorNumber);
  }
  openFailure_ = reachFarEnd(check.options.port, check.options.speed);
  if (!openFailure_.empty()) {
    shutDown();
    return faults_.raise(error::kDeviceUnavailable);
  }
}

std::string SerialPort::reachFarEnd(int port, int speed) {
  const std::string variable = "YARNWICK_COM" + std::to_string(port);
  const std::string destination = environment_(variable);
  const std::string where = variable + "=" + destination;
  if (destination.empty()) {
    if (!makeLocalFarEnd_) return where + ": no local far end";
    int farEndFd = -1;
    line_ = openLocalLinePair(farEndFd);
    if (line_.fd < 0) return "the local line: " + std::string(std::strerror(errno));
    try {
      localFarEnd_ = makeLocalFarEnd_(farEndFd, speed, environment_("YARNWICK_NODE_OPTIONS"));
    } catch (const std::invalid_argument& fault) {
      LineEnd farEnd;
      farEnd.fd = farEndFd;
      closeLine(farEnd);
      return fault.what();
    }
    sleep_.admit(*localFarEnd_);
  } else if (destination.starts_with(kTcpPrefix)) {
    line_ = connectTcpLine(std::string_view(destination).substr(kTcpPrefix.size()));
    if (line_.fd < 0) return where + ": no connection";
  } else {
    line_ = openSerialDevice(destination, speed);
    if (line_.fd < 0) return where + ": " + std::strerror(errno);
  }
  // A program at the far end of a socket can wait while the buffer is full;
  // only a line with hardware behind it (a device or a pty) loses bytes.
  const auto whenFull =
      line_.isSocket ? SerialReceiver::WhenFull::HoldBack : SerialReceiver::WhenFull::Drop;
  receiver_ = std::make_unique<SerialReceiver>(line_.fd, kReceiveBufferSize, whenFull, sleep_);
  return receiver_->ready() ? "" : where + ": the line cannot be read";
}

bool SerialPort::usable() {
  if (receiver_) return true;
  faults_.raise(error::kFileNotOpen);
  return false;
}

int SerialPort::bytesWaiting() {
  if (!receiver_) return 0;
  // While bytes taken earlier are handed out, the line is not asked again.
  if (stagedLeft() > 0) return static_cast<int>(stagedLeft()) + receiver_->counted();
  return receiver_->waiting();
}

std::string SerialPort::read(int n) {
  // One byte at a time is how the reader takes a line: that costs no more
  // than the byte. Staged bytes are only ever left on an open port.
  if (n == 1 && stagedLeft() > 0) return std::string(1, staged_[stagedAt_++]);
  return readStaged(n);
}

std::size_t SerialPort::readRunThrough(char stop, std::string& into) {
  if (stagedLeft() == 0) return 0;
  const char* run = staged_.data() + stagedAt_;
  const std::size_t span = stagedLeft();
  const void* found = std::memchr(run, stop, span);
  const std::size_t n = found != nullptr ? static_cast<const char*>(found) - run + 1 : span;
  into.append(run, n);
  stagedAt_ += n;
  return n;
}

std::string SerialPort::readStaged(int n) {
  if (!usable() || n <= 0) return "";
  const auto wanted = static_cast<std::size_t>(n);
  if (stagedLeft() == 0) {
    // Take what waits, at least what was asked for; a fault of the buffer
    // is reported at the read that finds it, after the bytes before it.
    const auto waiting = static_cast<std::size_t>(receiver_->counted());
    SerialReceiver::Taken taken = receiver_->take(std::max(wanted, waiting));
    if (taken.fault != 0) {
      faults_.raise(taken.fault);
      return "";
    }
    staged_ = std::move(taken.bytes);
    stagedAt_ = 0;
  }
  std::string bytes = staged_.substr(stagedAt_, wanted);
  stagedAt_ += bytes.size();
  if (bytes.size() < wanted) bytes += readStaged(static_cast<int>(wanted - bytes.size()));
  return bytes;
}

bool SerialPort::awaitByte(double seconds) {
  if (stagedLeft() > 0) return true;
  if (beforeWait_ && bytesWaiting() == 0) beforeWait_();
  if (receiver_) return receiver_->awaitByte(seconds);
  // Nothing can arrive on a port that is not open; the wait still passes
  // so that a caller's idle poll does not spin.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return false;
}

int SerialPort::transmitSpace() {
  if (!usable()) return 0;
  return kTransmitBufferSize - std::min(kTransmitBufferSize, queuedForSending(line_));
}

void SerialPort::sendLine(std::string_view text) {
  if (!usable()) return;
  send(std::string(text) + '\r');
}

void SerialPort::sendText(std::string_view text) {
  if (!usable()) return;
  send(std::string(text));
}

void SerialPort::send(std::string text) {
  // Seven data bits: every byte loses its top bit.
  for (char& c : text) c = static_cast<char>(c & 0x7F);
  // A write that fails because the far end has gone loses its bytes, as a
  // line without carrier does; the loss itself arrives as NO CARRIER. A pty
  // whose far side has closed answers EIO.
  // The far end of a local line is served while the port waits for room.
  const int failure = sendAll(line_, text, [this](int fd) { sleep_.awaitRoom(fd); });
  if (failure != 0 && failure != EIO && !farEndGone(failure)) faults_.raise(error::kDeviceIoError);
}

void SerialPort::close() {
  shutDown();
}

void SerialPort::shutDown() {
  hangUp(line_);
  // The reader stops before its descriptor goes; the far end, whose end of
  // the line then reads as closed, goes last.
  receiver_.reset();
  // What the last connection left unread is not handed out by the next.
  staged_.clear();
  stagedAt_ = 0;
  closeLine(line_);
  sleep_.dismiss();
  localFarEnd_.reset();
}

int SerialPort::wakeDescriptor() const {
  if (stagedLeft() > 0) return stagedWake_;
  return receiver_ ? receiver_->wakeDescriptor() : -1;
}

bool SerialPort::linkEnded() {
  return receiver_ && receiver_->linkEnded();
}

}  // namespace yarnwick
