#pragma once
// A host-name lookup the test holds up until it lets it go; it answers with
// the test's own host on 127.0.0.1, whatever the name, and never resolves
// anything. Its end lets every held lookup go and waits until each has
// returned, so that none is left using it.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "node/io/host_lookup.h"

namespace yarnwick::node::testing {

class HeldLookup {
 public:
  explicit HeldLookup(int port) : port_(std::to_string(port)) {}
  ~HeldLookup() {
    std::unique_lock lock(mutex_);
    released_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10),
                      [this] { return returned_ == asked_.size(); });
  }
  HeldLookup(const HeldLookup&) = delete;
  HeldLookup& operator=(const HeldLookup&) = delete;

  NameLookup function() {
    return [this](const std::string& host, const std::string&) {
      std::unique_lock lock(mutex_);
      asked_.push_back(host);
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
      LookupAnswer answer = *numericLookup("127.0.0.1", port_);
      ++returned_;
      changed_.notify_all();
      return answer;
    };
  }
  // True once `count` lookups have begun, within the wait.
  bool askedWithin(int millis, std::size_t count = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(millis),
                             [&] { return asked_.size() >= count; });
  }
  std::vector<std::string> asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }
  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::string port_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> asked_;
  std::size_t returned_ = 0;
  bool released_ = false;
};

// `count` lookups of `host` at once, each through `lookup`.
inline std::vector<std::unique_ptr<HostLookup>> lookUpMany(int count, const std::string& host,
                                                           const NameLookup& lookup) {
  std::vector<std::unique_ptr<HostLookup>> lookups;
  lookups.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    lookups.push_back(std::make_unique<HostLookup>(host, "6667", lookup));
  return lookups;
}

}  // namespace yarnwick::node::testing
