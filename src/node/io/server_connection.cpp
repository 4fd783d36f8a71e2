#include "node/io/server_connection.h"

#include <poll.h>
#include <unistd.h>

#include "node/io/tcp_dial.h"

namespace yarnwick::node {
namespace {

class PlainConnection : public ServerConnection {
 public:
  explicit PlainConnection(int fd) : fd_(fd) {}
  ~PlainConnection() override { close(fd_); }

  int fd() const override { return fd_; }
  bool opening() const override { return opening_; }
  short events(bool output) const override {
    if (opening_) return POLLOUT;
    return static_cast<short>(POLLIN | (output ? POLLOUT : 0));
  }
  OpenStep finish(short revents) override {
    if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return {};
    std::string error = finishTcpConnection(fd_);
    if (!error.empty()) return {OpenStep::Kind::Failed, std::move(error)};
    opening_ = false;
    return {OpenStep::Kind::Open, {}};
  }
  OpenStep timedOut() const override { return {OpenStep::Kind::Failed, "no answer"}; }
  ReadResult read(std::string& into, std::string& error) override {
    return readSome(fd_, into, error);
  }
  bool write(OutgoingBytes& pending) override { return writeSome(fd_, pending); }

 private:
  int fd_;
  bool opening_ = true;
};

}  // namespace

std::unique_ptr<ServerConnection> openServerConnection(const HostAddress& address,
                                                       std::string& error) {
  PendingConnection pending = startTcpConnection(address);
  if (pending.fd < 0) {
    error = pending.error;
    return nullptr;
  }
  if (address.tls.enabled) return tlsOverTcp(pending.fd, address);
  return std::make_unique<PlainConnection>(pending.fd);
}

}  // namespace yarnwick::node
