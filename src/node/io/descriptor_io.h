#pragma once
// Moving bytes through a non-blocking descriptor (a socket or a line)
// without ever waiting on it.
#include <string>

#include "node/call/outgoing_bytes.h"

namespace yarnwick::node {

// Writes what the descriptor takes now; false when the other end is gone.
bool writeSome(int fd, OutgoingBytes& pending);

enum class ReadResult { kData, kNothing, kClosed };

// Replaces `into` with what one read brought; the reason in `error` on kClosed.
ReadResult readSome(int fd, std::string& into, std::string& error);

}  // namespace yarnwick::node
