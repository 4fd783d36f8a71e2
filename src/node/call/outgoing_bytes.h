#pragma once
// Bytes waiting to be written to one side of a call. Written bytes leave
// the front by moving an offset, so emptying costs O(1) per byte. Toward a
// caller that reads too slowly (a slow line, a stopped terminal program)
// the backlog is capped: whole old lines go, and one line in their place
// tells the caller how many were lost.
#include <cstddef>
#include <string>
#include <string_view>

namespace yarnwick::node {

class OutgoingBytes {
 public:
  // A few seconds of a fast line, and far more than the slowest line's
  // worth of IRC traffic a user would still want to see late.
  static constexpr std::size_t kCallerLimit = std::size_t{64} * 1024;

  void add(std::string_view bytes) { bytes_.append(bytes); }
  // Drops whole lines after the one being written until no more than
  // `limit` bytes wait; the loss is reported in the byte stream itself.
  void capAt(std::size_t limit);

  // The bytes to write next; empty when nothing waits.
  std::string_view next() const;
  void written(std::size_t count);

  bool empty() const { return next().empty(); }
  std::size_t size() const { return bytes_.size() - at_ + notice_.size(); }
  void clear();

 private:
  // The end of the line whose first bytes have gone out already.
  std::size_t endOfLineUnderWay() const;
  void dropLines(std::size_t from, std::size_t limit);
  // The notice is due once everything before its place has gone out.
  void settleNotice();
  void compact();

  std::string bytes_;
  std::size_t at_ = 0;        // bytes before this have been written
  std::string notice_;        // the "lost" line, written before bytes_[at_]
  std::size_t lost_ = 0;      // lines dropped and not yet reported
  std::size_t noticeAt_ = 0;  // where their notice goes, while lost_ > 0
  // The last byte written did not end a line. Kept apart from bytes_: the
  // written part is given back (compact) wherever the writing stopped.
  bool midLine_ = false;
};

// The line that stands for `count` dropped lines.
std::string lostLinesNotice(std::size_t count);

}  // namespace yarnwick::node
