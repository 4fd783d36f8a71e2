#pragma once
// Between the system's speed codes and bits per second.
#include <termios.h>

namespace yarnwick {

int bitsPerSecond(speed_t code);       // 0 when unknown
speed_t speedCode(int bitsPerSecond);  // B0 when unknown

}  // namespace yarnwick
