/*
 * Serves calls one after another on a pseudo-terminal, a TCP port or a serial port until stopFd is
 * readable. The pty and the device take one call at a time: serveCaller runs a call to its end and
 * says whether a stop ended it. serveTcp hands each caller it has a line for to a CallBoard as a
 * TcpCall, so several calls can be open while the next is awaited. watchFor sets up the LineWatch
 * for all three kinds of line.
 */
#include "node/program/node_service.h"

#include <sys/socket.h>
#include <unistd.h>

#include <string_view>

#include "node/call/text_codec.h"
#include "node/io/call_loop.h"
#include "node/io/call_runner.h"
#include "node/program/call_board.h"
#include "node/program/call_log.h"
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

// Why no line is free for the caller: every one is taken, or as many as
// one address may hold; empty when one is free.
std::string noLineFor(CallBoard& calls, const TcpCaller& caller, const NodeOptions& options) {
  // With the defaults of 8 lines and perAddress 0 the share is 4: a fifth call from one address is
  // refused even while 4 lines are free for others.
  if (calls.active() >= static_cast<std::size_t>(options.lines)) return "every line is taken";
  const int share = linesPerAddress(options);
  if (calls.activeFrom(caller.address) >= static_cast<std::size_t>(share)) {
    return "its address holds " + std::to_string(share) + (share == 1 ? " line" : " lines");
  }
  return {};
}

// A line of the standalone node: its stop is told to both sides of a call,
// and its calls are logged.
LineWatch watchFor(const NodeOptions& options, std::function<void(std::string_view)> log,
                   bool telnet = false) {
  LineWatch watch;
  watch.telnet = telnet;
  watch.gather = options.gather;
  watch.announceStop = true;
  watch.pace = options.pace;
  watch.log = std::move(log);
  return watch;
}

// A call on a TCP line, with what its runner needs beside it; the line's
// descriptor is closed once the call is gone.
class TcpCall : public LoopCall {
 public:
  TcpCall(int fd, const NodeOptions& options, const NodeSettings& settings,
          std::function<void(std::string_view)> log)
      : line_{fd},
        codec_(lineCharset(options)),
        core_(settings, codec_, [&options] { return configuredSpeed(options); }),
        watch_(watchFor(options, std::move(log), options.telnet)),
        runner_(fd, core_, watch_) {}

  CallRunner& runner() override { return runner_; }

 private:
  struct Line {
    int fd;
    ~Line() { close(fd); }
  };
  // Members are built in this order and destroyed in reverse: the runner goes before the core and
  // watch it was given, and the descriptor is closed last, also when a later member's constructor
  // throws.
  Line line_;
  TextCodec codec_;
  NodeCore core_;
  LineWatch watch_;
  CallRunner runner_;
};

}  // namespace

void servePty(const NodeOptions& options, int stopFd,
              const std::function<void(const std::string&)>& ready) {
  PtyLine line(*options.ptyLink);
  const TextCodec codec(lineCharset(options));
  NodeSettings settings = options.settings;
  const CallLog log(options.quiet);
  ready(line.slavePath());
  while (line.awaitCaller(stopFd)) {
    // --speed wins, then the speed the caller set on the slave, then 2400: with --speed unset and
    // a caller at 9600 this gives 9600.
    NodeCore core(settings, codec,
                  [&] { return configuredSpeed(options, line.callerSpeed(kDefaultLineSpeed)); });
    log.write(1, "call on " + line.slavePath());
    if (serveCaller(line.fd(), core, stopFd, watchFor(options, log.forLine(1))) ==
        CallEnding::Stopped) {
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
  // Cast first, so the multiplication is done in Millis and not in int; 120 seconds become 120000.
  settings.idleLimit = static_cast<Millis>(options.idleSeconds) * 1000;
  const CallLog log(options.quiet);
  CallBoard calls(stopFd);
  ready(std::to_string(listener.port()));
  while (true) {
    const TcpCaller caller = listener.acceptCaller(stopFd, [&log](const TcpCaller& away) {
      log.write(0, "busy: call from " + away.address + " port " + away.port +
                       " turned away: no descriptor left");
    });
    if (caller.fd < 0) return;
    const std::string from = caller.address + " port " + caller.port;
    if (const std::string full = noLineFor(calls, caller, options); !full.empty()) {
      log.write(0, "busy: call from " + from + " turned away: " + full);
      turnAway(caller.fd);
      continue;
    }
    // The TcpCall takes over caller.fd and closes it when destroyed, so this loop must not close
    // it.
    calls.start(caller.address, [&](int line) {
      log.write(line, "call from " + from);
      return std::make_unique<TcpCall>(caller.fd, options, settings, log.forLine(line));
    });
    // A caller turned away above never gets here, so --busy and --no-answer wait for the first
    // call that gets a line.
    firstCallTaken(settings);
  }
}

void serveDevice(const NodeOptions& options, int stopFd) {
  SerialDevice line(*options.device, options.speed, options.settings.modem.sevenBit);
  const TextCodec codec(lineCharset(options));
  NodeCore core(options.settings, codec, [&] { return configuredSpeed(options); });
  const CallLog log(options.quiet);
  LineWatch watch = watchFor(options, log.forLine(1));
  // The port stays open between calls, so a hang-up has to be read from the modem lines; the line
  // object keeps the last state seen from one call to the next.
  watch.carrierLost = [&] { return line.callerDropped(); };
  while (serveCaller(line.fd(), core, stopFd, watch) != CallEnding::Stopped) {
  }
}

}  // namespace yarnwick::node
