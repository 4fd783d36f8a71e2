#include "node/program/node_service.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

#include "node/call/text_codec.h"
#include "node/io/call_runner.h"
#include "node/program/call_board.h"
#include "node/program/pty_line.h"
#include "node/program/serial_device.h"
#include "node/program/tcp_listener.h"

namespace yarnwick::node {
namespace {

// What a caller beyond the node's lines hears before it is hung up.
constexpr std::string_view kBusy = "\r\nBUSY\r\n";

// --busy and --no-answer are for the next call only.
void firstCallTaken(NodeSettings& settings) {
  settings.modem.busyNextCall = false;
  settings.modem.noAnswerNextCall = false;
}

void turnAway(int caller) {
  [[maybe_unused]] const ssize_t n = send(caller, kBusy.data(), kBusy.size(), MSG_NOSIGNAL);
  shutdown(caller, SHUT_WR);
  close(caller);
}

}  // namespace

void servePty(const NodeOptions& options, int stopFd,
              const std::function<void(const std::string&)>& ready) {
  PtyLine line(*options.ptyLink);
  const TextCodec codec(lineCharset(options));
  NodeSettings settings = options.settings;
  ready(line.slavePath());
  while (line.awaitCaller(stopFd)) {
    NodeCore core(settings, codec,
                  [&] { return configuredSpeed(options, line.callerSpeed(kDefaultLineSpeed)); });
    if (serveCaller(line.fd(), core, stopFd, LineWatch{{}, false, options.gather}) ==
        CallEnding::kStopped) {
      return;
    }
    firstCallTaken(settings);
  }
}

void serveTcp(const NodeOptions& options, int stopFd,
              const std::function<void(const std::string&)>& ready) {
  TcpListener listener = options.listen->inheritedFd >= 0
                             ? TcpListener(options.listen->inheritedFd)
                             : TcpListener(options.listen->address, options.listen->port);
  NodeSettings settings = options.settings;
  CallBoard calls;
  ready(std::to_string(listener.port()));
  while (true) {
    const int caller = listener.acceptCaller(stopFd);
    if (caller < 0) return;
    if (calls.active() >= static_cast<std::size_t>(options.lines)) {
      turnAway(caller);
      continue;
    }
    calls.start([&options, settings, caller, stopFd] {
      const TextCodec codec(lineCharset(options));
      NodeCore core(settings, codec, [&] { return configuredSpeed(options); });
      serveCaller(caller, core, stopFd, LineWatch{{}, options.telnet, options.gather});
      close(caller);
    });
    firstCallTaken(settings);
  }
}

void serveDevice(const NodeOptions& options, int stopFd) {
  SerialDevice line(*options.device, options.speed, options.settings.modem.sevenBit);
  const TextCodec codec(lineCharset(options));
  NodeCore core(options.settings, codec, [&] { return configuredSpeed(options); });
  const LineWatch watch{[&] { return line.callerDropped(); }, false, options.gather};
  while (serveCaller(line.fd(), core, stopFd, watch) != CallEnding::kStopped) {
  }
}

}  // namespace yarnwick::node
