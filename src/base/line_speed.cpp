/*
 * Both lookups search one table of code and speed pairs, from opposite sides, and answer 0 on a
 * miss.
 */
#include "base/line_speed.h"

#include <termios.h>

#include <array>
#include <type_traits>
#include <utility>

namespace yarnwick {
namespace {

static_assert(std::is_same_v<SpeedCode, speed_t>);
// The header promises 0 for an unknown speed, while speedCode returns B0.
static_assert(B0 == 0);

constexpr std::array<std::pair<SpeedCode, int>, 14> kSpeeds{{
    {B75, 75},
    {B110, 110},
    {B150, 150},
    {B300, 300},
    {B600, 600},
    {B1200, 1200},
    {B1800, 1800},
    {B2400, 2400},
    {B4800, 4800},
    {B9600, 9600},
    {B19200, 19200},
    {B38400, 38400},
    {B57600, 57600},
    {B115200, 115200},
}};

}  // namespace

// B0 has no row, so 0 misses and is no line speed.
bool isLineSpeed(int bitsPerSecond) {
  return speedCode(bitsPerSecond) != B0;
}

int bitsPerSecond(SpeedCode code) {
  for (const auto& [c, bps] : kSpeeds) {
    if (c == code) return bps;
  }
  return 0;
}

SpeedCode speedCode(int bitsPerSecond) {
  for (const auto& [c, bps] : kSpeeds) {
    if (bps == bitsPerSecond) return c;
  }
  return B0;
}

}  // namespace yarnwick
