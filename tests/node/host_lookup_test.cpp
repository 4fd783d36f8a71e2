// Host-name lookups in flight are capped, abandoned ones included: beyond
// the cap a lookup fails at once with its reason, and once the held ones
// are let go lookups work again. No lookup here resolves anything.
#include "node/io/host_lookup.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "held_lookup.h"

namespace yarnwick::node {
namespace {

using testing::HeldLookup;
using testing::lookUpMany;

constexpr int kPort = 6667;  // only numbers: nothing is dialled

std::optional<LookupAnswer> answerWithin(HostLookup& lookup, int millis) {
  pollfd p{lookup.fd(), POLLIN, 0};
  if (lookup.fd() >= 0 && ::poll(&p, 1, millis) != 1) return std::nullopt;
  return lookup.answer();
}

// A lookup that answers at once.
LookupAnswer atOnce(const std::string&, const std::string&) {
  return *numericLookup("127.0.0.1", std::to_string(kPort));
}

// True when, within the wait, `count` lookups at once all find a place and
// answer.
bool lookupsWorkWithin(int millis, int count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  do {
    const auto lookups = lookUpMany(count, "host.example", atOnce);
    bool all = true;
    for (auto& lookup : lookups) {
      const std::optional<LookupAnswer> answer = answerWithin(*lookup, 3000);
      all = all && answer && answer->error.empty() && !answer->addresses.empty();
    }
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

TEST(HostLookup, BeyondTheLookupsInFlightOneFailsAtOnceUntilTheHeldOnesAreLetGo) {
  HeldLookup held(kPort);
  auto lookups = lookUpMany(HostLookup::kMostInFlight, "slow.example", held.function());
  ASSERT_TRUE(held.askedWithin(5000, HostLookup::kMostInFlight));
  // Half of them are abandoned, as by callers who hung up: they still hold
  // their threads, and their places.
  lookups.resize(lookups.size() / 2);

  HostLookup beyond("slow.example", "6667", held.function());
  const std::optional<LookupAnswer> refused = beyond.answer();
  ASSERT_TRUE(refused.has_value()) << "the lookup beyond the cap fails at once";
  EXPECT_EQ(refused->error, "too many host lookups at once");
  EXPECT_TRUE(refused->addresses.empty());
  EXPECT_EQ(held.asked().size(), static_cast<std::size_t>(HostLookup::kMostInFlight))
      << "no thread was started for it";

  held.release();
  for (auto& lookup : lookups) {
    const std::optional<LookupAnswer> answer = answerWithin(*lookup, 3000);
    ASSERT_TRUE(answer.has_value()) << "a held lookup answers once let go";
    EXPECT_FALSE(answer->addresses.empty());
  }
  EXPECT_TRUE(lookupsWorkWithin(3000, HostLookup::kMostInFlight))
      << "every place is free again once the abandoned lookups have ended too";
}

}  // namespace
}  // namespace yarnwick::node
