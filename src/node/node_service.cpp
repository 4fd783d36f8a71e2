/*
 * Three ways to put a node on a line, each a loop that hands one caller after another to
 * serveCaller until stopFd ends it. The line is opened first, then one NodeCore is built and kept
 * for all its callers. The core asks for the speed through a callback that refers to the options,
 * and for a pty to the line as well, so both must outlive it.
 */
#include "node/node_service.h"

#include <unistd.h>

#include "node/call_runner.h"
#include "node/pty_line.h"
#include "node/serial_device.h"
#include "node/tcp_listener.h"
#include "node/text_codec.h"

namespace yarnwick::node {

void servePty(const NodeOptions& options, int stopFd,
              const std::function<void(const std::string&)>& ready) {
  PtyLine line(*options.ptyLink);
  const TextCodec codec(lineCharset(options));
  NodeCore core(options.settings, codec,
                [&] { return configuredSpeed(options, line.callerSpeed(kDefaultLineSpeed)); });
  ready(line.slavePath());
  while (line.awaitCaller(stopFd)) {
    if (serveCaller(line.fd(), core, stopFd) == CallEnding::kStopped) return;
  }
}

void serveTcp(const NodeOptions& options, int stopFd,
              const std::function<void(const std::string&)>& ready) {
  TcpListener listener(options.listen->address, options.listen->port);
  const TextCodec codec(lineCharset(options));
  NodeCore core(options.settings, codec, [&] { return configuredSpeed(options); });
  ready(std::to_string(listener.port()));
  while (true) {
    const int caller = listener.acceptCaller(stopFd);
    if (caller < 0) return;
    const CallEnding ending = serveCaller(caller, core, stopFd);
    // Closed before the ending is looked at, so a stop does not leave the caller's socket open.
    close(caller);
    if (ending == CallEnding::kStopped) return;
  }
}

void serveDevice(const NodeOptions& options, int stopFd) {
  SerialDevice line(*options.device, options.speed, options.settings.modem.sevenBit);
  const TextCodec codec(lineCharset(options));
  NodeCore core(options.settings, codec, [&] { return configuredSpeed(options); });
  const LineWatch watch{[&] { return line.callerDropped(); }};
  while (serveCaller(line.fd(), core, stopFd, watch) != CallEnding::kStopped) {
  }
}

}  // namespace yarnwick::node
