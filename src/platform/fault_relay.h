#pragma once
// Every platform service reports a failure by handing its error number to a
// FaultRelay. The program connects the relay to its error handler once the
// session exists; the handler decides whether the caller carries on (the
// call returns and the failing service has no effect) or whether control
// leaves by an exception (restart of the main loop, end of the program).
#include <functional>
#include <utility>

namespace yarnwick {

class FaultRelay {
 public:
  using Handler = std::function<void(int errorNumber)>;

  void connect(Handler handler) { handler_ = std::move(handler); }

  // Reports a fault. Returns only when the active error target carries on.
  void raise(int errorNumber) const {
    if (handler_) handler_(errorNumber);
  }

 private:
  Handler handler_;
};

}  // namespace yarnwick
