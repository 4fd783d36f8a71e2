#include "node/program/call_board.h"

#include <algorithm>

namespace yarnwick::node {

std::size_t CallBoard::active() {
  for (auto call = calls_.begin(); call != calls_.end();) {
    if (call->done->load()) {
      call->worker.join();
      call = calls_.erase(call);
    } else {
      ++call;
    }
  }
  return calls_.size();
}

std::size_t CallBoard::activeFrom(const std::string& address) const {
  return static_cast<std::size_t>(std::count_if(
      calls_.begin(), calls_.end(), [&](const Call& call) { return call.address == address; }));
}

int CallBoard::freeLine() const {
  int line = 1;
  while (std::any_of(calls_.begin(), calls_.end(),
                     [&](const Call& call) { return call.line == line; })) {
    ++line;
  }
  return line;
}

void CallBoard::start(const std::string& address, std::function<void(int line)> call) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  const int line = freeLine();
  std::thread worker([call = std::move(call), done, line] {
    call(line);
    done->store(true);
  });
  calls_.push_back({std::move(worker), std::move(done), address, line});
}

void CallBoard::joinAll() {
  for (Call& call : calls_) call.worker.join();
  calls_.clear();
}

}  // namespace yarnwick::node
