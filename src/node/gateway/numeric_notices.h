#pragma once
// Replies of today's servers that the caller has no handler for would be
// shown whole, sender and number included; replies whose number meant
// something else in the caller's day would be read wrongly. This is the one
// table of them: each that carries text for a person is turned into a
// notice, most without sender ("NOTICE * :text"), which the caller shows as
// plain text, a few from the server to the caller; those only a program
// reads (the server's version and feature lists) are dropped.
#include <optional>
#include <string>
#include <string_view>

namespace yarnwick::node {

struct IrcMessage;

// The notice for a numeric reply the caller does not know; no result when
// it is dropped. `lead` is the sender as the caller is shown it (":srv ").
std::optional<std::string> numericNotice(const IrcMessage& reply, std::string_view lead);

// A time in seconds since 1970 as a reader's date, in UTC
// ("Tue Nov 14 22:13:20 2023"); the text itself when it is no such number.
std::string readableTime(const std::string& seconds);

}  // namespace yarnwick::node
