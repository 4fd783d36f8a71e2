#include "node/program/call_board.h"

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

void CallBoard::start(std::function<void()> call) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread worker([call = std::move(call), done] {
    call();
    done->store(true);
  });
  calls_.push_back({std::move(worker), std::move(done)});
}

void CallBoard::joinAll() {
  for (Call& call : calls_) call.worker.join();
  calls_.clear();
}

}  // namespace yarnwick::node
