/*
 * Sorts CTCP texts from plain ones and gives what the caller may read of each. ctcpBody needs the
 * leading mark that isCtcp has checked.
 */
#include "node/gateway/ctcp.h"

namespace yarnwick::node {
namespace {

constexpr char kMark = 0x01;

std::string_view ctcpBody(std::string_view text) {
  text.remove_prefix(1);
  if (!text.empty() && text.back() == kMark) text.remove_suffix(1);
  return text;
}

}  // namespace

bool isCtcp(std::string_view text) {
  return !text.empty() && text.front() == kMark;
}

std::optional<std::string> readableMessageText(std::string_view text) {
  if (!isCtcp(text)) return std::string(text);
  const std::string_view body = ctcpBody(text);
  constexpr std::string_view kAction = "ACTION";
  if (body.substr(0, kAction.size()) != kAction) return std::nullopt;
  std::string_view what = body.substr(kAction.size());
  // ACTION must be a whole word: "ACTIONS x" leaves "S x" and gives no result, while a bare ACTION
  // gives "* ".
  if (!what.empty() && what.front() != ' ') return std::nullopt;
  if (!what.empty()) what.remove_prefix(1);
  return "* " + std::string(what);
}

std::optional<std::string> readableNoticeText(std::string_view text) {
  if (isCtcp(text)) return std::nullopt;
  return std::string(text);
}

}  // namespace yarnwick::node
