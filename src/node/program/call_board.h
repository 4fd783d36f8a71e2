#pragma once
// The calls a listening node is serving at once, each on a thread of its
// own so that no caller can hold another up, each on a numbered line and
// known by the address it called from.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

namespace yarnwick::node {

class CallBoard {
 public:
  CallBoard() = default;
  ~CallBoard() { joinAll(); }
  CallBoard(const CallBoard&) = delete;
  CallBoard& operator=(const CallBoard&) = delete;

  // Calls still being served; finished ones are cleared away first.
  std::size_t active();
  // Of those, the calls from `address`.
  std::size_t activeFrom(const std::string& address) const;
  // Serves `call` on the lowest free line, whose number (from 1) it is
  // handed.
  void start(const std::string& address, std::function<void(int line)> call);
  // Waits for every call; each ends on its own (its caller or the node's
  // stop descriptor).
  void joinAll();

 private:
  struct Call {
    std::thread worker;
    std::shared_ptr<std::atomic<bool>> done;
    std::string address;
    int line = 0;
  };
  int freeLine() const;
  std::list<Call> calls_;
};

}  // namespace yarnwick::node
