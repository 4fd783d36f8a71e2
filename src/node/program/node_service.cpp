#include "node/program/node_service.h"

#include <sys/socket.h>
#include <unistd.h>

#include "node/call/text_codec.h"
#include "node/io/call_runner.h"
#include "node/program/call_board.h"
#include "node/program/pty_line.h"
#include "node/program/serial_device.h"
#include "node/program/tcp_listener.h"

namespace yarnwick::node {
namespace {

// --busy and --no-answer are for the next call only.
void firstCallTaken(NodeSettings& settings) {
  settings.modem.busyNextCall = false;
  settings.modem.noAnswerNextCall = false;
}

// Every line taken, or as many as one address may hold.
bool noLineFor(CallBoard& calls, const TcpCaller& caller, const NodeOptions& options) {
  return calls.active() >= static_cast<std::size_t>(options.lines) ||
         calls.activeFrom(caller.address) >= static_cast<std::size_t>(linesPerAddress(options));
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
    if (serveCaller(line.fd(), core, stopFd, LineWatch{{}, false, options.gather, true}) ==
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
  settings.idleLimit = static_cast<Millis>(options.idleSeconds) * 1000;
  CallBoard calls;
  ready(std::to_string(listener.port()));
  while (true) {
    const TcpCaller caller = listener.acceptCaller(stopFd);
    if (caller.fd < 0) return;
    if (noLineFor(calls, caller, options)) {
      turnAway(caller.fd);
      continue;
    }
    calls.start(caller.address, [&options, settings, fd = caller.fd, stopFd](int /*line*/) {
      const TextCodec codec(lineCharset(options));
      NodeCore core(settings, codec, [&] { return configuredSpeed(options); });
      serveCaller(fd, core, stopFd, LineWatch{{}, options.telnet, options.gather, true});
      close(fd);
    });
    firstCallTaken(settings);
  }
}

void serveDevice(const NodeOptions& options, int stopFd) {
  SerialDevice line(*options.device, options.speed, options.settings.modem.sevenBit);
  const TextCodec codec(lineCharset(options));
  NodeCore core(options.settings, codec, [&] { return configuredSpeed(options); });
  const LineWatch watch{[&] { return line.callerDropped(); }, false, options.gather, true};
  while (serveCaller(line.fd(), core, stopFd, watch) != CallEnding::kStopped) {
  }
}

}  // namespace yarnwick::node
