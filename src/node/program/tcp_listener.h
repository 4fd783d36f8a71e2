#pragma once
// The node's line as raw TCP, taking callers as they come: for a client told to
// use tcp:HOST:PORT and for PC emulators' null-modem serial ports.
#include <string>

namespace yarnwick::node {

class TcpListener {
 public:
  // Port "0" takes any free port. Throws std::runtime_error on failure.
  TcpListener(const std::string& address, const std::string& port);
  // Takes over a socket that is listening already (socket activation).
  explicit TcpListener(int listeningFd);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int port() const { return port_; }
  // The next caller's descriptor, or -1 when stopFd fired.
  int acceptCaller(int stopFd) const;

 private:
  int fd_ = -1;
  int port_ = 0;
  void learnPort();
};

}  // namespace yarnwick::node
