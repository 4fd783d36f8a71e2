#pragma once
// Looking up a server's addresses without holding up the thread that asks:
// a name is looked up on a thread of its own, and the answer is finished
// through a descriptor that polls readable once it is in, so that a slow
// name server (or a caller who names a host whose lookup hangs, on
// purpose) holds up no other call of the same thread. A numeric address
// needs no lookup.
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace yarnwick::node {

// One address to try; a lookup gives them in the order to try them.
struct ResolvedAddress {
  int family = 0;
  int socketType = 0;
  int protocol = 0;
  sockaddr_storage address{};
  socklen_t length = 0;
};

struct LookupAnswer {
  std::vector<ResolvedAddress> addresses;
  std::string error;  // why there are none
};

// How a host name is looked up; it may take long. Empty: the system's
// resolver.
using NameLookup = std::function<LookupAnswer(const std::string& host, const std::string& port)>;

// The system's resolver (getaddrinfo); it may block.
LookupAnswer systemLookup(const std::string& host, const std::string& port);
// The addresses of a numeric host at once; nothing when the host is a name.
std::optional<LookupAnswer> numericLookup(const std::string& host, const std::string& port);

class HostLookup {
 public:
  // The most lookups whose threads run at once, abandoned ones included.
  // An abandoned lookup keeps its thread until the resolver gives up (up to
  // about 30 s), so a caller who redials and names a host whose lookup
  // hangs could otherwise pile up threads without end; an honest lookup is
  // a moment's work, so this many at once is far more than callers need.
  static constexpr int kMostInFlight = 64;
  // Why a lookup beyond them fails at once.
  static constexpr const char* kTooMany = "too many host lookups at once";

  HostLookup(const std::string& host, const std::string& port, const NameLookup& lookup);
  // An unfinished lookup is abandoned: its thread ends on its own and its
  // answer goes nowhere.
  ~HostLookup();
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;

  // Polls readable once the answer is in.
  int fd() const;
  // The answer, once it is in.
  std::optional<LookupAnswer> answer();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace yarnwick::node
