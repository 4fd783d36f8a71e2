#pragma once
// The node's line as raw TCP, taking callers as they come: for a client told to
// use tcp:HOST:PORT and for PC emulators' null-modem serial ports.
#include <functional>
#include <string>

namespace yarnwick::node {

struct TcpCaller {
  int fd = -1;          // -1: the node is to stop
  std::string address;  // numeric, without the port: "127.0.0.1"
  std::string port;
};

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
  // The next caller, or fd -1 when stopFd fired. With no descriptor left
  // for it, a caller is taken on the one held in reserve, hears BUSY and
  // is hung up (told to `turnedAway`, with its address), and the listener
  // rests a moment before taking the next.
  TcpCaller acceptCaller(int stopFd, const std::function<void(const TcpCaller&)>& turnedAway = {});

 private:
  int fd_ = -1;
  int port_ = 0;
  int reserve_ = -1;  // given up to turn a caller away when none is left
  void learnPort();
  void holdReserve();
  // False when stopFd fired during the rest.
  bool turnAwayForWantOfDescriptors(int stopFd,
                                    const std::function<void(const TcpCaller&)>& turnedAway);
};

// What a caller the node cannot serve hears before it is hung up.
void turnAway(int caller);

}  // namespace yarnwick::node
