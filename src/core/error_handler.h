#pragma once
// The program-wide error handler and its two temporary replacements.
#include <string_view>

#include "core/session_state.h"

namespace yarnwick {

// Error numbers raised by the platform services and the text operations.
namespace error {
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kDeviceFault = 25;
inline constexpr int kInternalError = 51;
inline constexpr int kFileNotOpen = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kReceiveOverflow = 69;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathNotFound = 76;
}  // namespace error

// Hands a fault to the active error target. Returns when the outcome is to
// carry on; throws RestartMainLoop or ProgramEnd otherwise.
void raiseError(SessionState& s, int errorNumber);

void armErrorTarget(SessionState& s, ErrorTarget target);

// Page 0 active and shown, window cleared, the message as a line, then the
// end of the program (throws ProgramEnd).
[[noreturn]] void endWithFatalMessage(SessionState& s, std::string_view message);

}  // namespace yarnwick
