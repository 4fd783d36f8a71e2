/*
 * Numbers the calls and hands them to a loop on the board's own thread. A Seat wraps each call and
 * gives its line back when destroyed, so the map of lines follows the calls' lifetimes. The mutex
 * guards that map, which both the loop's thread and those asking for counts may use.
 */
#include "node/program/call_board.h"

#include <algorithm>
#include <utility>

namespace yarnwick::node {

// A call on its line: the line is given back when the call is gone.
class CallBoard::Seat : public LoopCall {
 public:
  Seat(CallBoard& board, int line, std::unique_ptr<LoopCall> call)
      : board_(board), line_(line), call_(std::move(call)) {}
  ~Seat() override {
    // Left to the member's own destruction, the call would outlive its line number, and a new call
    // could take that number too early.
    call_.reset();
    board_.release(line_);
  }
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  CallRunner& runner() override { return call_->runner(); }

 private:
  CallBoard& board_;
  int line_;
  std::unique_ptr<LoopCall> call_;
};

CallBoard::CallBoard(int stopFd) : loop_(stopFd), thread_([this] { loop_.run(); }) {}

CallBoard::~CallBoard() {
  loop_.close();
  thread_.join();
}

std::size_t CallBoard::active() const {
  const std::lock_guard lock(mutex_);
  return lines_.size();
}

std::size_t CallBoard::activeFrom(const std::string& address) const {
  const std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(
      lines_.begin(), lines_.end(), [&](const auto& taken) { return taken.second == address; }));
}

void CallBoard::start(const std::string& address,
                      const std::function<std::unique_ptr<LoopCall>(int line)>& makeCall) {
  int line = 1;
  {
    const std::lock_guard lock(mutex_);
    while (lines_.count(line) != 0) ++line;
    lines_.emplace(line, address);
  }
  loop_.add(std::make_unique<Seat>(*this, line, makeCall(line)));
}

void CallBoard::release(int line) {
  const std::lock_guard lock(mutex_);
  lines_.erase(line);
}

}  // namespace yarnwick::node
