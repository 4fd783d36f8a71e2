/*
 * Keeps the slash commands in a constant table and finds an entry by comparing whole words.
 * splitCommandLine has already put the word in lower case, so a form with a capital would never
 * match. Abbreviations are forms of their own: "/m" is /msg, "/mo" is /mode, and "/mod" finds
 * nothing. A new entry needs the array's size raised as well.
 */
#include "commands/command_table.h"

#include <algorithm>

#include "commands/command_actions.h"

namespace yarnwick {
namespace {

using namespace command;

// In the order of the tests. "JOIN " and "PART " go out in capitals.
constexpr std::array<CommandEntry, 26> kCommands{{
    {{"/a", "/away"}, "away ", away},
    {{"/c", "/clear"}, "", clear},
    {{"/exec"}, "", exec},
    {{"/f", "/finger"}, "who ", finger},
    {{"/h", "/help"}, "", help},
    {{"/ignore"}, "", ignore},
    {{"/invite"}, "invite ", sendWithArguments},
    {{"/j", "/join", "/channel"}, "JOIN ", sendWithArguments},
    {{"/k", "/kick"}, "kick ", sendWithArguments},
    {{"/l", "/list"}, "list", list},
    {{"/log"}, "", log},
    {{"/lu", "/lusers"}, "lusers", sendPrefixAlone},
    {{"/mo", "/mode"}, "mode ", sendWithArguments},
    {{"/m", "/msg"}, "privmsg ", msg},
    {{"/n", "/names"}, "names ", names},
    {{"/nick"}, "nick ", nick},
    {{"/go", "/part", "/leave"}, "PART ", part},
    {{"/q", "/query"}, "", query},
    {{"/bye", "/exit", "/quit", "/signoff"}, "quit", quit},
    {{"/do", "/quote"}, "", sendWithArguments},
    {{"/time", "/date"}, "time ", sendWithArguments},
    {{"/topic"}, "topic ", sendWithArguments},
    {{"/wallops"}, "wallops ", sendWithArguments},
    {{"/w", "/who"}, "who ", who},
    {{"/wi", "/whois"}, "whois ", sendWithArguments},
    {{"/ww", "/whowas"}, "whowas ", sendWithArguments},
}};

// Places left over in forms are empty views, and an empty word must not match them.
bool accepts(const CommandEntry& entry, std::string_view word) {
  return std::any_of(entry.forms.begin(), entry.forms.end(),
                     [&](std::string_view form) { return !form.empty() && form == word; });
}

}  // namespace

// The table is static, so the span stays valid for the whole run.
std::span<const CommandEntry> commandTable() {
  return kCommands;
}

// No form stands in two entries, so the order does not change which one is found.
const CommandEntry* findCommand(std::string_view word) {
  const auto* entry = std::find_if(kCommands.begin(), kCommands.end(),
                                   [&](const CommandEntry& e) { return accepts(e, word); });
  return entry == kCommands.end() ? nullptr : entry;
}

}  // namespace yarnwick
