#pragma once
// The speeds a serial line can be set to, in bits per second, and the
// system's code for each. The code is the terminal interface's speed_t,
// held here as its integer type, so that naming a speed does not bring in
// the terminal interface.
namespace yarnwick {

using SpeedCode = unsigned int;  // speed_t

bool isLineSpeed(int bitsPerSecond);
int bitsPerSecond(SpeedCode code);       // 0 when unknown
SpeedCode speedCode(int bitsPerSecond);  // 0 (B0) when unknown

}  // namespace yarnwick
