/*
 * Opens a serial port raw at the given speed and framing, and detects the caller's hang-up by
 * comparing the modem lines with their state at the previous call of callerDropped.
 */
#include "node/program/serial_device.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/line_speed.h"

namespace yarnwick::node {

SerialDevice::SerialDevice(const std::string& path, int bitsPerSecond, bool sevenBit) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(path + ": " + std::strerror(errno));
  termios modes{};
  if (tcgetattr(fd_, &modes) != 0) {
    close(fd_);
    throw std::runtime_error(path + ": not a serial port");
  }
  cfmakeraw(&modes);
  // CLOCAL keeps the driver from hanging up on loss of carrier; callerDropped watches for that
  // instead.
  modes.c_cflag |= CLOCAL | CREAD;
  modes.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSIZE | PARENB | PARODD | CSTOPB);
  // PARODD was cleared above, so seven bits go with even parity.
  modes.c_cflag |= sevenBit ? (CS7 | PARENB) : CS8;
  cfsetspeed(&modes, speedCode(bitsPerSecond));
  if (tcsetattr(fd_, TCSANOW, &modes) != 0) {
    close(fd_);
    throw std::runtime_error(path + ": cannot set the line");
  }
}

SerialDevice::~SerialDevice() {
  close(fd_);
}

bool SerialDevice::callerDropped() {
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return false;
  const bool up = (lines & (TIOCM_DSR | TIOCM_CAR)) != 0;
  // raised_ starts false, so a cable with no caller yet is no drop.
  const bool dropped = raised_ && !up;
  raised_ = up;
  return dropped;
}

}  // namespace yarnwick::node
