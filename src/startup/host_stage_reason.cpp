#include "startup/host_stage_reason.h"

namespace yarnwick {
namespace {

constexpr std::string_view kLineEnds = "\r\n";

bool isShownByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 32 && byte <= 126;
}

// Where the last line that begins with "%" starts, or npos. A "%" inside a
// line ("50% lost") is not the start of a reason.
std::size_t lastReasonStart(std::string_view text) {
  for (std::size_t at = text.rfind('%'); at != std::string_view::npos;
       at = text.rfind('%', at - 1)) {
    if (at == 0 || kLineEnds.find(text[at - 1]) != std::string_view::npos) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::string lastHostReason(std::string_view hostText) {
  const std::size_t start = lastReasonStart(hostText);
  if (start == std::string_view::npos) return "";
  std::string_view line = hostText.substr(start);
  line = line.substr(0, line.find_first_of(kLineEnds));
  std::string reason;
  for (char c : line) {
    if (reason.size() == kLongestHostReason) break;
    if (isShownByte(c)) reason += c;
  }
  return reason;
}

}  // namespace yarnwick
