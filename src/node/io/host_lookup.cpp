#include "node/io/host_lookup.h"

#include <netdb.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace yarnwick::node {
namespace {

LookupAnswer lookUp(const std::string& host, const std::string& port, int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* found = nullptr;
  LookupAnswer answer;
  if (const int rc = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    answer.error = gai_strerror(rc);
    return answer;
  }
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    ResolvedAddress resolved;
    resolved.family = a->ai_family;
    resolved.socketType = a->ai_socktype;
    resolved.protocol = a->ai_protocol;
    std::memcpy(&resolved.address, a->ai_addr, a->ai_addrlen);
    resolved.length = a->ai_addrlen;
    answer.addresses.push_back(resolved);
  }
  freeaddrinfo(found);
  if (answer.addresses.empty()) answer.error = "no address";
  return answer;
}

// Lookups whose threads have not ended (see kMostInFlight).
std::atomic<int> lookupsInFlight{0};

// Takes a place among the lookups in flight; false when there is none.
bool takeLookupPlace() {
  int now = lookupsInFlight.load();
  do {
    if (now >= HostLookup::kMostInFlight) return false;
  } while (!lookupsInFlight.compare_exchange_weak(now, now + 1));
  return true;
}

}  // namespace

LookupAnswer systemLookup(const std::string& host, const std::string& port) {
  return lookUp(host, port, 0);
}

std::optional<LookupAnswer> numericLookup(const std::string& host, const std::string& port) {
  LookupAnswer answer = lookUp(host, port, AI_NUMERICHOST);
  if (answer.addresses.empty()) return std::nullopt;
  return answer;
}

// Between the lookup's thread and its owner: the thread hands the answer
// over only while the owner still holds the descriptor, so that it never
// signals a descriptor number that has since been reused.
struct HostLookup::Shared {
  std::mutex mutex;
  int fd = -1;
  std::optional<LookupAnswer> answer;

  void deliver(LookupAnswer found) {
    const std::lock_guard lock(mutex);
    if (fd < 0) return;  // abandoned
    answer = std::move(found);
    eventfd_write(fd, 1);
  }
};

HostLookup::HostLookup(const std::string& host, const std::string& port, const NameLookup& lookup)
    : shared_(std::make_shared<Shared>()) {
  shared_->fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (shared_->fd < 0) {
    shared_->answer = LookupAnswer{{}, std::strerror(errno)};
    return;
  }
  if (!takeLookupPlace()) {
    shared_->deliver(LookupAnswer{{}, kTooMany});
    return;
  }
  NameLookup look = lookup ? lookup : NameLookup(systemLookup);
  try {
    // The place is given back once the answer is handed over, so that an
    // owner who has its answer can look up again at once.
    std::thread([shared = shared_, look = std::move(look), host, port] {
      LookupAnswer answer = look(host, port);
      lookupsInFlight.fetch_sub(1);
      shared->deliver(std::move(answer));
    }).detach();
  } catch (const std::system_error& e) {
    lookupsInFlight.fetch_sub(1);
    shared_->deliver(LookupAnswer{{}, e.what()});
  }
}

HostLookup::~HostLookup() {
  const std::lock_guard lock(shared_->mutex);
  if (shared_->fd >= 0) close(shared_->fd);
  shared_->fd = -1;
}

int HostLookup::fd() const {
  return shared_->fd;
}

std::optional<LookupAnswer> HostLookup::answer() {
  const std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->answer, std::nullopt);
}

}  // namespace yarnwick::node
