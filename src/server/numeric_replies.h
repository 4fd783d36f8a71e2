#pragma once
// The numeric replies of the server turned into fixed messages, one-line
// summaries and the rows of the channel list.
#include "server/server_line_values.h"

namespace yarnwick {

// Sets the display text and the remainder for a numeric reply the client
// knows and says whether it is shown; a command word that is none of them
// changes nothing and leaves the line to be shown as it came.
LineFate handleNumericReply(SessionState& s, ServerLineValues& v);

}  // namespace yarnwick
