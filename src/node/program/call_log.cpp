#include "node/program/call_log.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace yarnwick::node {
namespace {

std::string timeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  std::array<char, 32> text{};
  const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &parts);
  return std::string(text.data(), length);
}

// Writes all of `text` unless the descriptor fails; a blocking write, on
// the writer's thread only.
void writeAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write: the lines are gone
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// The queue between those who log and the writer's thread. The thread
// holds it too, so that a writer still stuck at the end can be left
// behind without anything it uses going away.
class CallLog::Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {}

  void add(std::string line) {
    {
      const std::lock_guard lock(mutex_);
      // Once one line is dropped, so is every line after it until the
      // writer takes the queue: the lost-count line then marks the gap.
      if (lost_ > 0 || queuedBytes_ + line.size() > kQueueLimit) {
        ++lost_;
        return;
      }
      queuedBytes_ += line.size();
      queue_.push_back(std::move(line));
    }
    changed_.notify_all();
  }

  // The writer's thread: takes what is queued, all at once, and writes it.
  void run() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return !queue_.empty() || lost_ > 0 || ending_; });
      if (queue_.empty() && lost_ == 0) break;
      std::deque<std::string> lines = std::exchange(queue_, {});
      const std::size_t lost = std::exchange(lost_, 0);
      queuedBytes_ = 0;
      lock.unlock();
      std::string text;
      for (const std::string& line : lines) text += line;
      // The lines dropped came after those queued before them.
      if (lost > 0) text += timeNow() + ": " + std::to_string(lost) + " log lines lost\n";
      writeAll(fd_, text);
      lock.lock();
    }
    finished_ = true;
    changed_.notify_all();
  }

  // True once everything queued has been written, within `wait`.
  bool end(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    ending_ = true;
    changed_.notify_all();
    return changed_.wait_for(lock, wait, [this] { return finished_; });
  }

 private:
  int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  std::size_t queuedBytes_ = 0;
  std::size_t lost_ = 0;
  bool ending_ = false;
  bool finished_ = false;
};

CallLog::CallLog(bool quiet, int fd) {
  if (quiet) return;
  writer_ = std::make_shared<Writer>(fd);
  thread_ = std::thread([writer = writer_] { writer->run(); });
}

CallLog::~CallLog() {
  if (!writer_) return;
  if (writer_->end(kLastLinesWait)) {
    thread_.join();
  } else {
    thread_.detach();  // stuck on a descriptor that takes nothing
  }
}

void CallLog::write(int line, std::string_view event) const {
  if (!writer_) return;
  std::string text = timeNow();
  if (line > 0) text += " line " + std::to_string(line);
  text += ": ";
  text += event;
  text += '\n';
  writer_->add(std::move(text));
}

std::function<void(std::string_view)> CallLog::forLine(int line) const {
  if (!writer_) return {};
  return [this, line](std::string_view event) { write(line, event); };
}

}  // namespace yarnwick::node
