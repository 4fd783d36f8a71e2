#pragma once
// The calls a listening node is serving at once, each on a thread of its
// own so that no caller can hold another up.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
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
  void start(std::function<void()> call);
  // Waits for every call; each ends on its own (its caller or the node's
  // stop descriptor).
  void joinAll();

 private:
  struct Call {
    std::thread worker;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Call> calls_;
};

}  // namespace yarnwick::node
