#pragma once
// Runs the connection script from the session page as start-up leaves it
// before dialling, with the terminal server's bytes scripted in advance.
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "startup/connection_script.h"
#include "support/scenario.h"

namespace yarnwick::testing {

// Bytes from the line and the time they arrive.
struct Arrival {
  std::string bytes;
  double at;
};

// The session page as start-up leaves it before dialling, with the
// configuration of a typical ircrc, and the bytes the line will bring.
inline void prepareDialling(Scenario& t, const std::vector<Arrival>& arrivals) {
  t.s.rc.dialCommand = "ATDT";
  t.s.rc.phoneNumber = "5551234";
  t.s.rc.userName = "joe";
  t.s.rc.fullName = "Joe Smith";
  t.console.selectPages(1, 1);
  t.console.clearWindow();
  for (const Arrival& a : arrivals) t.receiveBytes(a.bytes, a.at);
}

inline RunEnd connect(Scenario& t, SessionState& s) {
  return t.run([&] {
    runConnectionScript(s);
    runMainLoop(s);
  });
}

inline RunEnd connect(Scenario& t) {
  return connect(t, t.s);
}

}  // namespace yarnwick::testing
