#include "platform/serial_options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/ascii_text.h"
#include "platform/error_numbers.h"

namespace yarnwick {
namespace {

constexpr int kPortCount = 2;

constexpr std::array kSpeeds{75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200};

// The framing this port offers, field by field; an empty field takes it.
constexpr std::array<std::string_view, 3> kFraming{"E", "7", "1"};

// Handshake and buffer options: the name and whether digits follow it
// (required for the buffer sizes, allowed for the line timeouts).
enum class Digits { None, Optional, Required };
struct NamedOption {
  std::string_view name;
  Digits digits;
};
constexpr std::array kNamedOptions{
    NamedOption{"RB", Digits::Required}, NamedOption{"TB", Digits::Required},
    NamedOption{"RS", Digits::None},     NamedOption{"CS", Digits::Optional},
    NamedOption{"DS", Digits::Optional}, NamedOption{"CD", Digits::Optional},
};

// Gives at least one field, even for empty text, which is why settingsFault may read fields[0]
// unchecked. The views point into the caller's text and must not outlive it.
std::vector<std::string_view> splitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t comma = text.find(','); comma != std::string_view::npos;
       comma = text.find(',')) {
    fields.push_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
  fields.push_back(text);
  return fields;
}

// The number a field of at most five digits holds.
std::optional<int> number(std::string_view field) {
  // Five digits reach at most 99999, so stoi cannot overflow.
  if (field.empty() || field.size() > 5 || !allDigits(field)) return std::nullopt;
  return std::stoi(std::string(field));
}

bool namedOptionIsGood(std::string_view field) {
  const std::string text = upperCase(field);
  return std::any_of(kNamedOptions.begin(), kNamedOptions.end(), [&](const NamedOption& o) {
    // A field shorter than the name compares unequal here, so the substr below stays in range.
    // "RB32767" matches RB and leaves "32767"; a bare "RB" leaves nothing and is refused.
    if (text.compare(0, o.name.size(), o.name) != 0) return false;
    const std::string_view digits = std::string_view(text).substr(o.name.size());
    switch (o.digits) {
      case Digits::None:
        return digits.empty();
      case Digits::Optional:
        return allDigits(digits);
      case Digits::Required:
        return !digits.empty() && allDigits(digits);
    }
    return false;
  });
}

std::string speedList() {
  std::string list;
  for (int speed : kSpeeds) {
    // GCC 12 takes a literal + a temporary std::string for an
    // overlapping copy once optimised (a false -Wrestrict): appended instead.
    list += list.empty() ? "" : " ";
    list += std::to_string(speed);
  }
  return list;
}

// Speed, framing and options: everything after "COMn:". Returns what is
// wrong with them in words, empty when they are good.
std::string settingsFault(std::string_view settings, int& speed) {
  const std::vector<std::string_view> fields = splitFields(settings);
  const std::optional<int> given = number(fields[0]);
  if (!given || std::find(kSpeeds.begin(), kSpeeds.end(), *given) == kSpeeds.end()) {
    return "speed \"" + std::string(fields[0]) + "\" is not one of " + speedList();
  }
  speed = *given;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    // Fields 1 to 3 are framing, so "2400,,7" passes with the parity left out. From field 4 on an
    // empty field is refused, since it matches no option name.
    const bool good = i <= kFraming.size()
                          ? fields[i].empty() || upperCase(fields[i]) == kFraming[i - 1]
                          : namedOptionIsGood(fields[i]);
    if (!good) return "the port does not offer the option \"" + std::string(fields[i]) + "\"";
  }
  return "";
}

}  // namespace

SerialOptionCheck parseSerialOptions(std::string_view optionText) {
  SerialOptionCheck check;
  // Set in advance so that both early returns below report a bad option text.
  check.errorNumber = error::kBadFileName;
  const std::size_t colon = optionText.find(':');
  // -1 stands for no colon or no usable number, and fails the check below; "COM0:" gives 0, which
  // passes here and is refused later as a port that does not exist.
  const int port =
      colon == std::string_view::npos ? -1 : number(optionText.substr(3, colon - 3)).value_or(-1);
  if (upperCase(optionText.substr(0, 3)) != "COM" || port < 0) {
    check.reason =
        "the port \"" + std::string(optionText.substr(0, colon)) + "\" is not COM1 or COM2";
    return check;
  }

  std::string_view settings = optionText.substr(colon + 1);
  while (!settings.empty() && settings.front() == ' ') settings.remove_prefix(1);
  check.reason = settingsFault(settings, check.options.speed);
  if (!check.reason.empty()) return check;

  check.options.port = port;
  // Reached only with good settings: "COM3:2400" is an unavailable device, but "COM3:2401" has
  // already returned as a bad option text.
  if (port >= 1 && port <= kPortCount) {
    check.errorNumber = 0;
  } else {
    check.errorNumber = error::kDeviceUnavailable;
    check.reason = "there is no port COM" + std::to_string(port) + ", only COM1 and COM2";
  }
  return check;
}

}  // namespace yarnwick
