#pragma once
// The short sentences shown for named events, for the echoes of the user's
// own messages, and for name lists and who-replies. Each handler sets the
// display text and the remainder of the line's working values and says
// whether the line is shown.
#include "server/server_line_values.h"

namespace yarnwick {

// Lines without a sender, chosen by their first word.
LineFate showNameList(SessionState& s, ServerLineValues& v);
LineFate showNoticeWithoutSender(SessionState& s, ServerLineValues& v);
LineFate showGraphEcho(SessionState& s, ServerLineValues& v);
LineFate showMsgEcho(SessionState& s, ServerLineValues& v);
LineFate showOwnMessageEcho(SessionState& s, ServerLineValues& v);
LineFate showWallopsEcho(SessionState& s, ServerLineValues& v);
LineFate showWhoReply(SessionState& s, ServerLineValues& v);

// Lines with a sender, chosen by their command word.
LineFate showPart(SessionState& s, ServerLineValues& v);
LineFate showJoin(SessionState& s, ServerLineValues& v);
LineFate showNicknameChange(SessionState& s, ServerLineValues& v);
LineFate showSignOff(SessionState& s, ServerLineValues& v);
LineFate showTopicChange(SessionState& s, ServerLineValues& v);
LineFate showInvitation(SessionState& s, ServerLineValues& v);
LineFate showNotice(SessionState& s, ServerLineValues& v);
LineFate showPrivmsg(SessionState& s, ServerLineValues& v);
LineFate showMsg(SessionState& s, ServerLineValues& v);
LineFate showModeChange(SessionState& s, ServerLineValues& v);

}  // namespace yarnwick
