#pragma once
// The state of one call, shared by the call runner's two halves: relaying
// (call_runner.cpp) and the way out (call_way_out.cpp). Seen only by them.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "node/call/call_record.h"
#include "node/call/line_pace.h"
#include "node/call/outgoing_bytes.h"
#include "node/call/server_backlog.h"
#include "node/io/call_runner.h"
#include "node/io/server_connection.h"
#include "node/io/telnet_filter.h"

namespace yarnwick::node {

// Where a call stands: relaying, or on its way out, each step of the way
// out bounded in time.
enum class CallPhase {
  Relaying,
  StopWordsToCaller,  // the node stops: its words to the caller go first
  LastWordsToServer,  // the caller's last lines reach the server
  Ended,
};

struct CallRunner::Call {
  Call(int lineFd, NodeCore& core, const LineWatch& watch)
      : lineFd_(lineFd), core_(core), watch_(watch) {}
  ~Call() { closeServer(); }

  void begin();
  std::optional<CallWait> prepare(Millis now);
  void serve(short lineEvents, short serverEvents);
  void stop();
  void beginHangUp();
  CallEnding ending() const { return ending_; }

 private:
  // A wait, or nothing when this phase is over and the next one is asked.
  std::optional<CallWait> prepareRelaying(Millis now);
  std::optional<CallWait> prepareStopWords(Millis now);
  std::optional<CallWait> prepareLastWords(Millis now);
  void apply(NodeOutput& out);
  void openServer(const HostAddress& address, NodeOutput& out);
  void closeServer();
  // The opening failed: the server goes and the caller is told why.
  void refused(const OpenStep& step, NodeOutput& out);
  bool serverOpen() const;  // open and past its opening
  // lineEvents: what the line is watched for, less what its pace holds back.
  Millis nextDeadline(Millis now, short lineEvents) const;
  bool gathering() const { return gatherUntil_ != 0; }
  // While gathering, the server's socket reads as readable only once more
  // than a small read waits (a low-water mark); the mark follows a change.
  void followLowWater(bool wasGathering);
  void stopGathering();
  bool serveLine(short events);
  void serveServer(short events);
  // Once the gathering time is over the server has most likely sent more:
  // it is read without asking the kernel first.
  void readGathered(Millis now);
  // Writes what waits toward both sides now; the kernel is asked whether
  // a side takes more only when a write left bytes over. False when the
  // caller has gone.
  bool writeWaiting();
  void writeToServer();
  // Ends the call when the server has stopped taking what waits for it.
  void boundServerBacklog(Millis now);
  // The line's events asked of poll, as far as its pace lets bytes through.
  short lineEvents(Millis now);
  void startLastWords();
  void endLastWords();
  void finishHangUp();
  // The call's last line in the operator's log.
  void logEnd(std::string_view reason);
  void readRestOfLine();
  void takeFromCaller(std::string bytes);
  // Says in the wait which server descriptor is open (CallWait::serverId).
  void markServer(CallWait& wait);

  int lineFd_;
  NodeCore& core_;
  const LineWatch& watch_;
  std::unique_ptr<ServerConnection> server_;
  CallPhase phase_ = CallPhase::Relaying;
  Millis phaseUntil_ = 0;    // when the phase on the way out is over
  bool serverShut_ = false;  // the server has been told nothing more comes
  CallEnding ending_ = CallEnding::CallerGone;
  bool lineDropped_ = false;  // the node has ended the call on its side
  Millis connectDeadline_ = 0;
  // Until then (0: not gathering) the server's bytes are left to gather in
  // the socket, so that the caller's line, and the client at its other end,
  // wake once for several of the server's lines and not once for each.
  Millis gatherUntil_ = 0;
  Millis answerUntil_ = 0;  // see kAnswerWindow
  OutgoingBytes toLine_;
  OutgoingBytes toServer_;
  ServerBacklog backlog_;
  TelnetFilter telnet_;
  CallRecord record_;
  LinePace toCallerPace_;
  LinePace fromCallerPace_;
  std::string hangUpWhy_;  // why the node dropped the line
  std::uint64_t serverId_ = 0;
  int markedServerFd_ = -1;  // the server's descriptor when serverId_ was last given
};

}  // namespace yarnwick::node
