#pragma once
// The short sentences shown for named events, for the echoes of the user's
// own messages, and for name lists and who-replies. Each handler sets the
// display text and the remainder of the line's working values.
#include "server/server_line_values.h"

namespace yarnwick {

// Lines without a sender, chosen by their first word.
void showNameList(SessionState& s, ServerLineValues& v);
void showNoticeWithoutSender(SessionState& s, ServerLineValues& v);
void showGraphEcho(SessionState& s, ServerLineValues& v);
void showMsgEcho(SessionState& s, ServerLineValues& v);
void showOwnMessageEcho(SessionState& s, ServerLineValues& v);
void showWallopsEcho(SessionState& s, ServerLineValues& v);
void showWhoReply(SessionState& s, ServerLineValues& v);

// Lines with a sender, chosen by their command word.
void showPart(SessionState& s, ServerLineValues& v);
void showJoin(SessionState& s, ServerLineValues& v);
void showNicknameChange(SessionState& s, ServerLineValues& v);
void showSignOff(SessionState& s, ServerLineValues& v);
void showTopicChange(SessionState& s, ServerLineValues& v);
void showInvitation(SessionState& s, ServerLineValues& v);
void showNotice(SessionState& s, ServerLineValues& v);
void showPrivmsg(SessionState& s, ServerLineValues& v);
void showMsg(SessionState& s, ServerLineValues& v);
void showModeChange(SessionState& s, ServerLineValues& v);

}  // namespace yarnwick
