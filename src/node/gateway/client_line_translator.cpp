#include "node/gateway/client_line_translator.h"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "base/ascii_text.h"

namespace yarnwick::node {
namespace {

enum class ClientForm {
  FreeText,      // fixed words, then free text that today goes behind a colon
  Registration,  // "user NAME x x REAL NAME"
};

struct ClientRule {
  std::string_view word;    // as the caller spells it, lower case
  std::string_view sendAs;  // command word sent on
  int fixedWords;           // words between the command and the free text
  ClientForm form;
};

constexpr std::array kClientRules{
    ClientRule{"privmsg", "PRIVMSG", 1, ClientForm::FreeText},
    ClientRule{"notice", "NOTICE", 1, ClientForm::FreeText},
    ClientRule{"away", "AWAY", 0, ClientForm::FreeText},
    ClientRule{"topic", "TOPIC", 1, ClientForm::FreeText},
    ClientRule{"wallops", "WALLOPS", 0, ClientForm::FreeText},
    ClientRule{"kick", "KICK", 2, ClientForm::FreeText},
    ClientRule{"quit", "QUIT", 0, ClientForm::FreeText},
    ClientRule{"part", "PART", 1, ClientForm::FreeText},
    ClientRule{"user", "USER", 3, ClientForm::Registration},
};

const ClientRule* findRule(std::string_view word) {
  for (const ClientRule& rule : kClientRules) {
    if (rule.word == word) return &rule;
  }
  return nullptr;
}

struct SplitLine {
  std::string commandWord;
  std::vector<std::string> words;  // the fixed words
  std::string text;                // the free text, never empty
};

// Words are separated by runs of blanks; the free text begins after the one
// blank that follows the last fixed word and keeps every blank of its own.
// No result when the line has no free text: such a bare form passes as is.
std::optional<SplitLine> splitLine(std::string_view line, int fixedWords) {
  SplitLine split;
  std::size_t at = line.find(' ');
  if (at == std::string_view::npos) return std::nullopt;
  split.commandWord = std::string(line.substr(0, at));
  for (int n = 0; n < fixedWords; ++n) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t end = line.find(' ', at);
    if (at >= line.size() || end == std::string_view::npos) return std::nullopt;
    split.words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  split.text = std::string(line.substr(at + 1));
  if (split.text.empty()) return std::nullopt;
  return split;
}

std::string freeTextLine(const ClientRule& rule, const SplitLine& split) {
  std::string out(rule.sendAs);
  for (const std::string& word : split.words) out += " " + word;
  return out + " :" + split.text;
}

// "user joe 1 1 Joe Smith": today the second and third words are a mode
// mask and an unused word, and the real name must be trailing text. Typed
// by hand in today's syntax ("user tom x y :Tom Terminal") the real name
// has its colon already.
std::string registrationLine(const ClientRule& rule, const SplitLine& split) {
  const std::string_view name = std::string_view(split.text).substr(split.text[0] == ':' ? 1 : 0);
  return std::string(rule.sendAs) + " " + split.words[0] + " 0 * :" + std::string(name);
}

// The caller's own lines spell their command words in lower case (JOIN and
// PART apart); a line typed through /quote in capitals with its free text
// already behind a colon is in today's form and goes as typed.
bool isTodaysForm(const SplitLine& split) {
  const bool capitals =
      split.commandWord.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
  return capitals && split.text.front() == ':';
}

}  // namespace

std::string clientCommandWord(std::string_view line) {
  return lowerCase(line.substr(0, line.find(' ')));
}

std::string translateClientLine(std::string_view line) {
  const ClientRule* rule = findRule(clientCommandWord(line));
  if (rule == nullptr) return std::string(line);
  const std::optional<SplitLine> split = splitLine(line, rule->fixedWords);
  if (!split || isTodaysForm(*split)) return std::string(line);
  switch (rule->form) {
    case ClientForm::FreeText:
      return freeTextLine(*rule, *split);
    case ClientForm::Registration:
      return registrationLine(*rule, *split);
  }
  return std::string(line);
}

}  // namespace yarnwick::node
