#pragma once
// A fixed-size first-in first-out store of bytes: the receive buffer of the
// serial port. Not synchronised; its owner guards it.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace yarnwick {

class ByteRing {
 public:
  explicit ByteRing(std::size_t capacity) : bytes_(capacity) {}

  std::size_t size() const { return size_; }
  std::size_t room() const { return bytes_.size() - size_; }
  std::size_t capacity() const { return bytes_.size(); }

  // Stores as many leading bytes as there is room for; returns how many.
  std::size_t put(std::string_view data);
  // Removes and returns up to n bytes, oldest first.
  std::string take(std::size_t n);

 private:
  std::vector<char> bytes_;
  std::size_t head_ = 0;  // index of the oldest byte
  std::size_t size_ = 0;
};

}  // namespace yarnwick
