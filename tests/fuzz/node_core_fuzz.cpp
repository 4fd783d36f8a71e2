// The node's whole logic (modem, terminal server, gateway) on a seven-bit
// line, driven by fuzzed caller bytes, server bytes, connection events and
// time. Whatever arrives, the two promises of node_invariants.h hold: while
// the call relays IRC the caller hears printable ASCII and line ends only,
// and the server gets whole lines of at most 512 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "node/call/node_core.h"
#include "node/node_invariants.h"

namespace {

using namespace yarnwick::node;

class Steps {
 public:
  Steps(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A run of bytes whose length is the next byte (up to 255), so that long
  // lines can be built from several runs.
  std::string bytes() {
    const std::size_t length = std::min<std::size_t>(byte(), size_ - at_);
    std::string run(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return run;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct Heard {
  std::string server;
  bool serverWanted = false;  // the node asked for a connection not yet answered

  void take(const NodeOutput& out) {
    server += out.toServer;
    if (out.openServer) serverWanted = true;
  }
};

bool relaying(const NodeCore& core) {
  return core.modemState() == Modem::State::Online &&
         core.terminalStage() == TerminalServer::Stage::Relaying;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Steps steps(data, size);
  NodeSettings settings;
  settings.terminal.hosts["irc"] = HostAddress{"127.0.0.1", "6667"};
  const std::uint8_t flags = steps.byte();
  settings.modem.busyNextCall = (flags & 1) != 0;
  settings.modem.noAnswerNextCall = (flags & 2) != 0;
  const TextCodec codec(LineCharset::Ascii);
  NodeCore core(settings, codec, [] { return 2400; });
  Heard heard;
  Millis now = 1000;
  // A step taken while the call relays IRC, and still does after it, says
  // only what the gateway and the echo make of the bytes.
  auto step = [&](auto&& run) {
    const bool relayingBefore = relaying(core);
    NodeOutput out;
    run(out);
    heard.take(out);
    if (relayingBefore && relaying(core) &&
        !yarnwick::node::testing::isSevenBitCallerStream(out.toCaller)) {
      __builtin_trap();
    }
  };
  // Most inputs begin in the middle of an IRC session, as most bytes do.
  if ((flags & 4) == 0) {
    step([&](NodeOutput& o) { core.fromCaller("ATDT5551234\rtelnetirc 6667\r", now, o); });
    step([&](NodeOutput& o) { core.serverOpened(now, o); });
  }
  while (!steps.done()) {
    switch (steps.byte() % 8) {
      case 0:
      case 1:
        step([&](NodeOutput& o) { core.fromServer(steps.bytes(), now, o); });
        break;
      case 2:
      case 3:
        step([&](NodeOutput& o) { core.fromCaller(steps.bytes(), now, o); });
        break;
      case 4:
        now += static_cast<Millis>(steps.byte()) * 97;
        step([&](NodeOutput& o) { core.tick(now, o); });
        break;
      case 5:
        if (heard.serverWanted) step([&](NodeOutput& o) { core.serverOpened(now, o); });
        heard.serverWanted = false;
        break;
      case 6:
        step([&](NodeOutput& o) { core.serverClosed("closed by the host", o); });
        break;
      case 7:
        if (steps.byte() % 2 == 0) {
          step([&](NodeOutput& o) { core.serverFailed("refused", o); });
        } else {
          step([&](NodeOutput& o) { core.callerHungUp(o); });
        }
        break;
    }
  }
  if (!yarnwick::node::testing::areServerLines(heard.server)) __builtin_trap();
  return 0;
}
