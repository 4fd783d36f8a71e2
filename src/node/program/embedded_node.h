#pragma once
// The dial-up node run inside the client: a modem, a terminal server and a
// gateway to IRC servers, serving the far end of a local line (one end of a
// socket pair) as a real node would at the far end of a telephone line. It
// has no thread of its own: the client serves it in its own sleeps, so a
// line from the server wakes the client once.
#include <memory>
#include <optional>
#include <string>

#include "node/io/call_runner.h"

namespace yarnwick::node {

class EmbeddedNode {
 public:
  // lineFd: the node's end of the line, owned by the node once it is made.
  // bitsPerSecond: the speed the client set on its port, answered in
  // "CONNECT <speed>" unless the options give --speed.
  // options: the same words as yarnwick-node's command line ("--host
  // irc=127.0.0.1:6667 --busy"), so both are configured alike; options that
  // cannot be read throw std::invalid_argument saying why, and the line
  // stays the caller's.
  EmbeddedNode(int lineFd, int bitsPerSecond, const std::string& options);
  // The call ends as a hang-up of the line would: the server has the
  // caller's last lines and a QUIT first (a second at most).
  ~EmbeddedNode();
  EmbeddedNode(const EmbeddedNode&) = delete;
  EmbeddedNode& operator=(const EmbeddedNode&) = delete;

  // One step of the call, as CallRunner's: what is due, then what to wait
  // for (nothing once the call has ended); then the events that came.
  std::optional<CallWait> prepare(Millis now);
  void serve(short lineEvents, short serverEvents);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace yarnwick::node
