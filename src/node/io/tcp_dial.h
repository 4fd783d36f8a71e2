#pragma once
// Opening the terminal server's outgoing TCP connection without blocking
// the node: a host name is looked up first (HostLookup), then the
// connection completes while the node goes on moving bytes.
#include <memory>
#include <string>

#include "node/common/host_table.h"
#include "node/io/host_lookup.h"

namespace yarnwick::node {

class TcpDial {
 public:
  enum class State { Pending, Connected, Failed };

  TcpDial(const HostAddress& address, const NameLookup& lookup);
  ~TcpDial();  // closes what it still holds
  TcpDial(const TcpDial&) = delete;
  TcpDial& operator=(const TcpDial&) = delete;

  State state() const { return state_; }
  const std::string& error() const { return error_; }  // why it failed
  // What to wait on: the lookup's descriptor, then the socket's. A new
  // descriptor is always taken before the one before it is given up, so
  // that the two never have the same number.
  int fd() const;
  short events() const;
  // Goes on with the events that came.
  State step(short revents);
  // The connected socket, now the caller's.
  int release();

 private:
  void connectTo(const LookupAnswer& answer);

  State state_ = State::Pending;
  std::string error_;
  std::unique_ptr<HostLookup> lookup_;
  int fd_ = -1;
};

}  // namespace yarnwick::node
