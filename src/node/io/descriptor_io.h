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

// From now on a poll of the socket reports it readable only once this many
// bytes wait (or it has closed); 1 is the usual.
void setReadLowWater(int fd, int bytes);

}  // namespace yarnwick::node
