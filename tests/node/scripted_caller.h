#pragma once
// A caller and an IRC host scripted around the node's logic, on a clock of
// the test's own: everything the node says to either side is collected.
#include <optional>
#include <string>
#include <string_view>

#include "node/call/node_core.h"
#include "node/call/text_codec.h"

namespace yarnwick::node::testing {

class ScriptedCall {
 public:
  explicit ScriptedCall(NodeSettings settings = {}, int speed = 2400,
                        LineCharset charset = LineCharset::CodePage437)
      : settings_(std::move(settings)),
        codec_(charset),
        core_(settings_, codec_, [speed] { return speed; }) {}

  // The line comes up, as it does at the start of every call.
  void lineOpens() {
    take([&](NodeOutput& o) { core_.lineOpened(now_, o); });
  }
  void type(std::string_view bytes) {
    take([&](NodeOutput& o) { core_.fromCaller(bytes, now_, o); });
  }
  void hostAnswers() {
    take([&](NodeOutput& o) { core_.serverOpened(now_, o); });
  }
  void hostRefuses(std::string_view why) {
    take([&](NodeOutput& o) { core_.serverFailed(why, o); });
  }
  void hostSends(std::string_view bytes) {
    take([&](NodeOutput& o) { core_.fromServer(bytes, now_, o); });
  }
  void hostCloses(std::string_view why) {
    take([&](NodeOutput& o) { core_.serverClosed(why, o); });
  }
  void callerHangsUp() {
    take([&](NodeOutput& o) { core_.callerHungUp(o); });
  }
  void nodeStops(std::string_view reason) {
    take([&](NodeOutput& o) { core_.stopping(reason, o); });
  }
  void wait(Millis ms) {
    now_ += ms;
    take([&](NodeOutput& o) { core_.tick(now_, o); });
  }

  // Everything heard since the last call, and then forgotten.
  std::string heard() { return std::exchange(heard_, std::string()); }
  std::string hostGot() { return std::exchange(hostGot_, std::string()); }
  std::optional<HostAddress> opened() { return std::exchange(opened_, std::nullopt); }
  bool hostClosed() const { return closed_; }
  // The node has dropped the caller's line.
  bool lineDropped() const { return dropped_; }
  NodeCore& core() { return core_; }

  // Dials and takes the greeting, ready at "Which Host? ".
  void dialUp() {
    type("ATDT5551234\r");
    heard();
  }
  // Dials, names the host, and has it answer.
  void connectToHost() {
    dialUp();
    type("telnetirc 6667\r");
    opened();
    hostAnswers();
    heard();
  }

 private:
  template <typename Step>
  void take(Step step) {
    NodeOutput out;
    step(out);
    heard_ += out.toCaller;
    hostGot_ += out.toServer;
    if (out.openServer) opened_ = out.openServer;
    if (out.closeServer) closed_ = true;
    if (out.hangUpLine) dropped_ = true;
  }

  NodeSettings settings_;
  TextCodec codec_;
  NodeCore core_;
  Millis now_ = 100000;
  std::string heard_;
  std::string hostGot_;
  std::optional<HostAddress> opened_;
  bool closed_ = false;
  bool dropped_ = false;
};

}  // namespace yarnwick::node::testing
