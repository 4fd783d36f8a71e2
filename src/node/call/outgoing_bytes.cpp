#include "node/call/outgoing_bytes.h"

#include <algorithm>
#include <cstring>

namespace yarnwick::node {
namespace {

// Written bytes are given back once they are most of the store.
constexpr std::size_t kCompactAt = 4096;

}  // namespace

std::string lostLinesNotice(std::size_t count) {
  return "*** " + std::to_string(count) + (count == 1 ? " line" : " lines") +
         " lost: more came than the line could carry\r\n";
}

std::string_view OutgoingBytes::next() const {
  if (!notice_.empty()) return notice_;
  const std::size_t end = lost_ > 0 ? noticeAt_ : bytes_.size();
  return std::string_view(bytes_).substr(at_, end - at_);
}

void OutgoingBytes::written(std::size_t count) {
  if (!notice_.empty()) {
    notice_.erase(0, std::min(count, notice_.size()));
  } else {
    at_ = std::min(at_ + count, lost_ > 0 ? noticeAt_ : bytes_.size());
    if (count > 0 && at_ > 0) midLine_ = bytes_[at_ - 1] != '\n';
  }
  settleNotice();
  compact();
}

void OutgoingBytes::clear() {
  bytes_.clear();
  notice_.clear();
  at_ = 0;
  lost_ = 0;
  noticeAt_ = 0;
  midLine_ = false;
}

void OutgoingBytes::settleNotice() {
  if (!notice_.empty() || lost_ == 0 || at_ != noticeAt_) return;
  notice_ = lostLinesNotice(lost_);
  lost_ = 0;
}

void OutgoingBytes::compact() {
  if (at_ == bytes_.size() || (at_ >= kCompactAt && at_ * 2 >= bytes_.size())) {
    bytes_.erase(0, at_);
    noticeAt_ -= std::min(noticeAt_, at_);
    at_ = 0;
  }
}

std::size_t OutgoingBytes::endOfLineUnderWay() const {
  if (lost_ > 0) return noticeAt_;  // whole lines follow the earlier loss
  if (!notice_.empty() || !midLine_) return at_;
  const std::size_t lf = bytes_.find('\n', at_);
  return lf == std::string::npos ? bytes_.size() : lf + 1;
}

void OutgoingBytes::capAt(std::size_t limit) {
  if (size() > limit) dropLines(endOfLineUnderWay(), limit);
}

// Keeps bytes_[at_, from) (the rest of the line under way), drops whole
// lines after it and marks their place for the notice.
void OutgoingBytes::dropLines(std::size_t from, std::size_t limit) {
  // What stays after the drop leaves room for the traffic that follows.
  const std::size_t keep = limit / 2;
  std::size_t dropEnd = from;
  std::size_t dropped = 0;
  while (bytes_.size() - dropEnd > keep) {
    const std::size_t lf = bytes_.find('\n', dropEnd);
    ++dropped;
    if (lf == std::string::npos) {  // one endless line: it is cut
      dropEnd = bytes_.size() - keep;
      break;
    }
    dropEnd = lf + 1;
  }
  if (dropped == 0) return;
  // The rest of the line under way, at most one line, moves up against
  // what is kept.
  const std::size_t underWay = from - at_;
  std::memmove(bytes_.data() + dropEnd - underWay, bytes_.data() + at_, underWay);
  at_ = dropEnd - underWay;
  noticeAt_ = dropEnd;
  lost_ += dropped;
  settleNotice();
  compact();
}

}  // namespace yarnwick::node
