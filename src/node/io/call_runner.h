#pragma once
// Serves one caller on a line descriptor: moves the caller's bytes, the IRC
// server's bytes and the passing time through the node's logic until the
// caller hangs up or the node is told to stop. A call is a step that a wait
// of its owner's drives (prepare, wait, serve), so that one thread can serve
// a call beside other work; serveCaller is the loop of a call that has its
// thread to itself.
#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "node/call/node_core.h"
#include "node/io/host_lookup.h"

namespace yarnwick::node {

enum class CallEnding { CallerGone, Stopped };

// How a line is watched and served.
struct LineWatch {
  // Asked now and then: true when the caller dropped the line (DTR on a
  // device). Empty for lines whose descriptor reports the hang-up itself.
  std::function<bool()> carrierLost;
  // The caller speaks telnet: its negotiation is answered, not relayed.
  bool telnet = false;
  // While a server sends little, what it sends is gathered this long and
  // passed on together; 0 passes every read on at once.
  Millis gather = 0;
  // The node's stop is told to both sides (a QUIT to the server, the
  // clearing text and NO CARRIER to the caller); without it the call just
  // ends, as when the client running the node goes.
  bool announceStop = false;
  // Bytes both ways on the caller's line go at the speed answered in
  // CONNECT, ten bits a character.
  bool pace = false;
  // Takes the call's lines for the operator's log (events, the end with
  // its figures); empty: nothing is logged.
  std::function<void(std::string_view)> log;
  // How the server's host name is looked up (on a thread of its own, so
  // that the call's thread is never held up); empty: the system's resolver.
  NameLookup lookUp;
};

// What a call waits for before its next step: the line's and the server's
// poll entries (descriptor -1 where nothing is watched) and when its next
// work falls due (-1: not until something arrives).
struct CallWait {
  pollfd line{-1, 0, 0};
  pollfd server{-1, 0, 0};
  Millis deadline = -1;
  // Which of the call's server descriptors is open (0: none): it changes
  // whenever the server's descriptor is a new one, the one before having
  // been closed, even where the new one has the same number. A wait that
  // is kept from one step to the next (epoll) knows from it whether its
  // entry for the server is still the one it had; while it stays the same
  // and `server` has no descriptor, the one it had is still open, just not
  // waited on.
  std::uint64_t serverId = 0;
};

class CallRunner {
 public:
  // The line rings: its descriptor, owned by the caller of this, is made
  // non-blocking; the core and the watch must outlive the call.
  CallRunner(int lineFd, NodeCore& core, const LineWatch& watch);
  ~CallRunner();
  CallRunner(const CallRunner&) = delete;
  CallRunner& operator=(const CallRunner&) = delete;

  // Does what is due by `now` and says what to wait for next; nothing once
  // the call has ended (its last words out, its end in the log).
  std::optional<CallWait> prepare(Millis now);
  // Serves the events the wait saw on the line and on the server.
  void serve(short lineEvents, short serverEvents);
  // The node stops: the call ends as the node's own hang-up would, its
  // last words going out over the next steps, within a bounded time.
  void stop();
  // The wait itself failed: the call ends as if the caller had hung up.
  void waitFailed();
  CallEnding ending() const;

 private:
  struct Call;
  std::unique_ptr<Call> call_;
};

// Milliseconds from now until `deadline` for poll (-1: no limit).
int pollTimeout(Millis deadline, Millis now);

// Serves the call on this thread until it has ended. stopFd: polls
// readable when the node is to stop; -1 for never.
CallEnding serveUntilEnded(CallRunner& call, int stopFd);
CallEnding serveCaller(int lineFd, NodeCore& core, int stopFd, const LineWatch& watch = {});

Millis steadyMillis();

}  // namespace yarnwick::node
