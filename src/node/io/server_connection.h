#pragma once
// The node's connection to an IRC server, plain TCP or TLS, opened and
// served without blocking the node: the call loop polls its descriptor for
// the events it asks for and hands it the events that came.
#include <memory>
#include <string>

#include "node/common/host_table.h"
#include "node/io/descriptor_io.h"
#include "node/io/host_lookup.h"

namespace yarnwick::node {

struct OpenStep {
  enum class Kind {
    Pending,  // still opening
    Open,
    Failed,   // the server was not reached
    Refused,  // reached, but not securely as asked; never used in plain text instead
  } kind = Kind::Pending;
  std::string reason;
};

class ServerConnection {
 public:
  virtual ~ServerConnection() = default;  // closes the connection

  // The descriptor to wait on; it may change while the connection opens
  // (a lookup's, then the socket's), never to the number of the one before.
  virtual int fd() const = 0;
  virtual bool opening() const = 0;
  // The poll events to wait for; `output`: bytes are waiting to be written.
  virtual short events(bool output) const = 0;
  // While opening: goes on with the events that came.
  virtual OpenStep finish(short revents) = 0;
  // What is told when the opening takes too long.
  virtual OpenStep timedOut() const = 0;
  // Once open: replaces `into` with what arrived; the reason on kClosed.
  virtual ReadResult read(std::string& into, std::string& error) = 0;
  // Once open: writes what the server takes now; false when it is gone.
  virtual bool write(OutgoingBytes& pending) = 0;
};

class TcpDial;

// The connection the address asks for, on its way (a host name being
// looked up through `lookup`); on a failure at once no connection and the
// reason.
std::unique_ptr<ServerConnection> openServerConnection(const HostAddress& address,
                                                       std::string& error,
                                                       const NameLookup& lookup = {});

// The TLS form over a TCP connection on its way (tls_connection.cpp).
std::unique_ptr<ServerConnection> tlsOverTcp(std::unique_ptr<TcpDial> dial,
                                             const HostAddress& address);

}  // namespace yarnwick::node
