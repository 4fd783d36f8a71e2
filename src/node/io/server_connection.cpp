/*
 * Opens a server connection and moves its bytes in plain text, or hands the dial over to the TLS
 * form. A plain connection has two phases told apart by dial_: while it is set, waiting and
 * finish() go through the dial; afterwards fd_ holds the socket that read() and write() use.
 * finish() must not be called once it has reported Open, as it uses dial_ unchecked.
 */
#include "node/io/server_connection.h"

#include <poll.h>
#include <unistd.h>

#include "node/io/tcp_dial.h"

namespace yarnwick::node {
namespace {

class PlainConnection : public ServerConnection {
 public:
  explicit PlainConnection(std::unique_ptr<TcpDial> dial) : dial_(std::move(dial)) {}
  ~PlainConnection() override {
    if (fd_ >= 0) close(fd_);
  }

  int fd() const override { return dial_ ? dial_->fd() : fd_; }
  bool opening() const override { return dial_ != nullptr; }
  short events(bool output) const override {
    if (dial_) return dial_->events();
    // POLLOUT only with output waiting: an idle socket is nearly always writable, and poll would
    // return at once.
    return static_cast<short>(POLLIN | (output ? POLLOUT : 0));
  }
  OpenStep finish(short revents) override {
    const TcpDial::State state = dial_->step(revents);
    if (state == TcpDial::State::Pending) return {};
    if (state == TcpDial::State::Failed) return {OpenStep::Kind::Failed, dial_->error()};
    // Taken before the reset, as the dial's destructor closes any socket it still holds.
    fd_ = dial_->release();
    dial_.reset();
    return {OpenStep::Kind::Open, {}};
  }
  OpenStep timedOut() const override { return {OpenStep::Kind::Failed, "no answer"}; }
  ReadResult read(std::string& into, std::string& error) override {
    return readSome(fd_, into, error);
  }
  bool write(OutgoingBytes& pending) override { return writeSome(fd_, pending); }

 private:
  std::unique_ptr<TcpDial> dial_;  // until the connection is open
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<ServerConnection> openServerConnection(const HostAddress& address,
                                                       std::string& error,
                                                       const NameLookup& lookup) {
  auto dial = std::make_unique<TcpDial>(address, lookup);
  if (dial->state() == TcpDial::State::Failed) {
    error = dial->error();
    return nullptr;
  }
  if (address.tls.enabled) return tlsOverTcp(std::move(dial), address);
  return std::make_unique<PlainConnection>(std::move(dial));
}

}  // namespace yarnwick::node
