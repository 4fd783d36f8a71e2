#pragma once
// A serial line for tests that forwards to the scripted one and makes one
// read fail once a number of reads have succeeded, so that a fault can
// strike in the middle of a line or a dialogue.
#include "session/error_handler.h"
#include "session/session_state.h"
#include "support/scenario.h"
#include "support/scripted_platform.h"

namespace yarnwick::testing {

class FaultAfterReads : public SerialLine {
 public:
  FaultAfterReads(ScriptedSerialLine& line, int goodReads, int errorNumber)
      : line_(line), goodReads_(goodReads), errorNumber_(errorNumber) {}
  void open(std::string_view optionText) override { line_.open(optionText); }
  int bytesWaiting() override { return line_.bytesWaiting(); }
  std::string read(int n) override {
    if (goodReads_-- == 0) line_.failNextRead(errorNumber_);
    return line_.read(n);
  }
  bool awaitByte(double seconds) override { return line_.awaitByte(seconds); }
  int transmitSpace() override { return line_.transmitSpace(); }
  void sendLine(std::string_view text) override { line_.sendLine(text); }
  void sendText(std::string_view text) override { line_.sendText(text); }
  void close() override { line_.close(); }
  int wakeDescriptor() const override { return line_.wakeDescriptor(); }

 private:
  ScriptedSerialLine& line_;
  int goodReads_;
  int errorNumber_;
};

// A second session on the scenario's console, system and files whose serial
// line fails one read after goodReads good ones. It starts with the
// scenario's configuration and nickname, and the relay raises every fault
// in it.
struct FaultyLineSession {
  FaultyLineSession(Scenario& t, int goodReads, int errorNumber)
      : scenario(t),
        serial(t.serial, goodReads, errorNumber),
        s(Platform{t.console, serial, t.system, t.files}) {
    s.rc = t.s.rc;
    s.nickname = t.s.nickname;
    t.relay.connect([this](int n) { raiseError(s, n); });
  }
  // Faults go back to the scenario's own session, which outlives this one.
  ~FaultyLineSession() {
    scenario.relay.connect([&t = scenario](int n) { raiseError(t.s, n); });
  }
  FaultyLineSession(const FaultyLineSession&) = delete;
  FaultyLineSession& operator=(const FaultyLineSession&) = delete;

  Scenario& scenario;
  FaultAfterReads serial;
  SessionState s;
};

}  // namespace yarnwick::testing
