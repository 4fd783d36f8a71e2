#pragma once
// Serves one caller on a line descriptor: moves the caller's bytes, the IRC
// server's bytes and the passing time through the node's logic until the
// caller hangs up or the node is told to stop.
#include <functional>
#include <string_view>

#include "node/call/node_core.h"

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
};

// stopFd: polls readable when the node is to stop; -1 for never.
CallEnding serveCaller(int lineFd, NodeCore& core, int stopFd, const LineWatch& watch = {});

Millis steadyMillis();

}  // namespace yarnwick::node
