#pragma once
// Moving bytes through a non-blocking descriptor (a socket or a line)
// without ever waiting on it.
#include <cstdint>
#include <string>

#include "node/call/outgoing_bytes.h"

namespace yarnwick::node {

// Writes what the descriptor takes now, at most `limit` bytes; false when
// the other end is gone.
bool writeSome(int fd, OutgoingBytes& pending, std::size_t limit = SIZE_MAX);

enum class ReadResult { Data, Nothing, Closed };

// Replaces `into` with what one read of at most `limit` bytes brought; the
// reason in `error` on kClosed.
ReadResult readSome(int fd, std::string& into, std::string& error, std::size_t limit = SIZE_MAX);

// From now on a poll of the socket reports it readable only once this many
// bytes wait (or it has closed); 1 is the usual.
void setReadLowWater(int fd, int bytes);

}  // namespace yarnwick::node
