/*
 * Keeps bytes in a fixed array used as a circle: put writes behind the newest, take removes from
 * head_, and either needs at most two copies, one on each side of the array's end.
 */
#include "platform/byte_ring.h"

#include <algorithm>

namespace yarnwick {

std::size_t ByteRing::put(std::string_view data) {
  const std::size_t count = std::min(data.size(), room());
  std::size_t tail = (head_ + size_) % bytes_.size();
  // With capacity 8, head_ 6 and size_ 1, three bytes go to index 7, then 0 and 1.
  for (std::size_t done = 0; done < count;) {
    const std::size_t run = std::min(count - done, bytes_.size() - tail);
    std::copy_n(data.data() + done, run, bytes_.data() + tail);
    done += run;
    tail = (tail + run) % bytes_.size();
  }
  size_ += count;
  return count;
}

std::string ByteRing::take(std::size_t n) {
  const std::size_t count = std::min(n, size_);
  std::string result;
  result.reserve(count);
  while (result.size() < count) {
    const std::size_t run = std::min(count - result.size(), bytes_.size() - head_);
    result.append(bytes_.data() + head_, run);
    head_ = (head_ + run) % bytes_.size();
  }
  size_ -= count;
  return result;
}

}  // namespace yarnwick
