#include "node/io/call_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <list>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace yarnwick::node {
namespace {

constexpr int kBatch = 256;  // events taken from one wait; the rest come at the next

struct Served;

// What an entry of the epoll set stands for: one side of a call, or (with
// no call) one of the loop's own descriptors.
struct Side {
  Served* call = nullptr;
  bool server = false;
  int fd = -1;  // in the set, with these events
  short events = 0;
};

// A call and what the epoll set holds for it. Poll's event bits are
// epoll's, so a call's wait goes into the set as it is.
struct Served {
  explicit Served(std::unique_ptr<LoopCall> owned) : call(std::move(owned)) {}
  std::unique_ptr<LoopCall> call;
  std::list<Served>::iterator self;
  Side lineSide{this, false};
  Side serverSide{this, true};
  std::uint64_t serverId = 0;  // see CallWait::serverId
  Millis deadline = -1;
  // What this wake brought.
  bool seen = false;
  short lineSeen = 0;
  short serverSeen = 0;
};

std::uint32_t epollEvents(short events) {
  return static_cast<std::uint16_t>(events);
}

}  // namespace

struct CallLoop::Loop {
  explicit Loop(int stop);
  ~Loop();

  void run();
  void add(std::unique_ptr<LoopCall> call);
  void close();

 private:
  bool control(int op, int fd, short events, Side* side);
  // Puts the descriptor a side wants into the set, or changes its events.
  bool watch(Side& side, const pollfd& want);
  void forget(Side& side);
  bool watchLine(Served& call, const pollfd& want);
  bool watchServer(Served& call, const CallWait& wait);
  void setDeadline(Served& call, Millis deadline);
  // Steps the call: what it waits for next goes into the set, or it ends.
  void step(Served& call, Millis now);
  void end(Served& call);
  // Sorts the wake's events by call; says whether the stop came and
  // whether calls were handed over.
  void sortEvents(int count, bool& stop, bool& incoming);
  void serveSeen(Millis now);
  void stepDue(Millis now);
  void stopAll(Millis now);
  void takeIncoming(Millis now);
  bool finished();

  int epoll_ = -1;
  int wake_ = -1;  // an eventfd: calls have been handed over, or the loop closed
  int stopFd_;
  Side wakeSide_;
  Side stopSide_;
  std::mutex mutex_;  // for what other threads hand over
  std::vector<std::unique_ptr<LoopCall>> incoming_;
  bool closed_ = false;
  bool stopping_ = false;
  std::list<Served> calls_;
  std::set<std::pair<Millis, Served*>> due_;  // calls by deadline
  std::vector<Served*> seen_;
  std::array<epoll_event, kBatch> events_{};
};

CallLoop::Loop::Loop(int stop) : stopFd_(stop) {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wake_ < 0 || !control(EPOLL_CTL_ADD, wake_, POLLIN, &wakeSide_) ||
      (stopFd_ >= 0 && !control(EPOLL_CTL_ADD, stopFd_, POLLIN, &stopSide_))) {
    const int error = errno;
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
    throw std::system_error(error, std::generic_category(), "call loop");
  }
}

CallLoop::Loop::~Loop() {
  calls_.clear();
  ::close(epoll_);
  ::close(wake_);
}

bool CallLoop::Loop::control(int op, int fd, short events, Side* side) {
  epoll_event event{};
  event.events = epollEvents(events);
  event.data.ptr = side;
  return epoll_ctl(epoll_, op, fd, &event) == 0;
}

// The line's descriptor is the loop's own (its LoopCall's) for the whole
// call, so it can always be taken out of the set.
bool CallLoop::Loop::watchLine(Served& call, const pollfd& want) {
  if (want.fd >= 0) return watch(call.lineSide, want);
  // Not even a hang-up is asked for: epoll would report one all the same.
  forget(call.lineSide);
  return true;
}

// The server's descriptor is the runner's: once it is closed the set has
// forgotten it (and its number may already be another call's), so it is
// taken out of the set only while the call says it is still open.
bool CallLoop::Loop::watchServer(Served& call, const CallWait& wait) {
  const pollfd& want = wait.server;
  if (wait.serverId != call.serverId) {
    call.serverSide.fd = -1;
    call.serverId = wait.serverId;
  } else if (want.fd != call.serverSide.fd) {
    forget(call.serverSide);
  }
  return want.fd < 0 || watch(call.serverSide, want);
}

bool CallLoop::Loop::watch(Side& side, const pollfd& want) {
  if (side.fd >= 0 && want.events == side.events) return true;
  const int op = side.fd < 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
  side.fd = want.fd;
  side.events = want.events;
  return control(op, want.fd, want.events, &side);
}

void CallLoop::Loop::forget(Side& side) {
  if (side.fd >= 0) epoll_ctl(epoll_, EPOLL_CTL_DEL, side.fd, nullptr);
  side.fd = -1;
}

void CallLoop::Loop::setDeadline(Served& call, Millis deadline) {
  if (call.deadline == deadline) return;
  if (call.deadline >= 0) due_.erase({call.deadline, &call});
  call.deadline = deadline;
  if (deadline >= 0) due_.insert({deadline, &call});
}

void CallLoop::Loop::step(Served& call, Millis now) {
  const std::optional<CallWait> wait = call.call->runner().prepare(now);
  if (!wait) return end(call);
  if (watchLine(call, wait->line) && watchServer(call, *wait)) {
    setDeadline(call, wait->deadline);
    return;
  }
  // The set refused the call's descriptors (no memory for them): the call
  // ends as if its caller had hung up, stepped by time alone.
  call.call->runner().waitFailed();
  setDeadline(call, now);
}

void CallLoop::Loop::end(Served& call) {
  forget(call.lineSide);
  setDeadline(call, -1);
  calls_.erase(call.self);
}

void CallLoop::Loop::sortEvents(int count, bool& stop, bool& incoming) {
  for (int i = 0; i < count; ++i) {
    auto* side = static_cast<Side*>(events_[static_cast<std::size_t>(i)].data.ptr);
    const auto events = static_cast<short>(events_[static_cast<std::size_t>(i)].events);
    if (side == &wakeSide_) {
      incoming = true;
    } else if (side == &stopSide_) {
      stop = true;
    } else {
      Served& call = *side->call;
      if (!std::exchange(call.seen, true)) seen_.push_back(&call);
      (side->server ? call.serverSeen : call.lineSeen) |= events;
    }
  }
}

// Every call that had events is served and stepped, each once: when many
// servers have sent at once, this one wake takes all their lines.
void CallLoop::Loop::serveSeen(Millis now) {
  for (Served* call : seen_) {
    call->seen = false;
    call->call->runner().serve(std::exchange(call->lineSeen, 0),
                               std::exchange(call->serverSeen, 0));
    step(*call, now);
  }
  seen_.clear();
}

// Each call whose deadline has come is stepped once; one that is due again
// at once is stepped after the next wait, which then does not sleep.
void CallLoop::Loop::stepDue(Millis now) {
  std::vector<Served*> due;
  for (auto at = due_.begin(); at != due_.end() && at->first <= now; ++at) {
    due.push_back(at->second);
  }
  for (Served* call : due) step(*call, now);
}

void CallLoop::Loop::stopAll(Millis now) {
  stopping_ = true;
  epoll_ctl(epoll_, EPOLL_CTL_DEL, stopFd_, nullptr);
  for (Served* call : seen_) {
    call->seen = false;
    call->lineSeen = call->serverSeen = 0;
  }
  seen_.clear();
  for (Served& call : calls_) {
    call.call->runner().stop();
    setDeadline(call, now);
  }
}

void CallLoop::Loop::takeIncoming(Millis now) {
  eventfd_t ignored = 0;
  eventfd_read(wake_, &ignored);
  std::vector<std::unique_ptr<LoopCall>> taken;
  {
    const std::lock_guard lock(mutex_);
    taken.swap(incoming_);
  }
  for (std::unique_ptr<LoopCall>& owned : taken) {
    Served& call = calls_.emplace_back(std::move(owned));
    call.self = std::prev(calls_.end());
    if (stopping_) call.call->runner().stop();
    step(call, now);
  }
}

bool CallLoop::Loop::finished() {
  const std::lock_guard lock(mutex_);
  return closed_ && incoming_.empty() && calls_.empty();
}

void CallLoop::Loop::run() {
  while (!finished()) {
    const int timeout = due_.empty() ? -1 : pollTimeout(due_.begin()->first, steadyMillis());
    const int count = epoll_wait(epoll_, events_.data(), kBatch, timeout);
    const Millis now = steadyMillis();
    if (count < 0) {
      if (errno == EINTR) continue;
      for (Served& call : calls_) {
        call.call->runner().waitFailed();
        setDeadline(call, now);
      }
    }
    bool stop = false;
    bool incoming = false;
    sortEvents(count, stop, incoming);
    if (stop) {
      stopAll(now);
    } else {
      serveSeen(now);
    }
    if (incoming) takeIncoming(now);
    stepDue(now);
  }
}

void CallLoop::Loop::add(std::unique_ptr<LoopCall> call) {
  {
    const std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(call));
  }
  eventfd_write(wake_, 1);
}

void CallLoop::Loop::close() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  eventfd_write(wake_, 1);
}

CallLoop::CallLoop(int stopFd) : loop_(std::make_unique<Loop>(stopFd)) {}

CallLoop::~CallLoop() = default;

void CallLoop::add(std::unique_ptr<LoopCall> call) {
  loop_->add(std::move(call));
}

void CallLoop::close() {
  loop_->close();
}

void CallLoop::run() {
  loop_->run();
}

}  // namespace yarnwick::node
