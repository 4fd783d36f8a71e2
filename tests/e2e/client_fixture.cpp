/*
 * Starts the client in a temporary directory of its own and cleans up after it. The ircrc has to
 * be written before the terminal is created, since that starts the program, and the returned
 * ClientRun owns terminal and directory until its destructor releases them.
 */
#include "e2e/client_fixture.h"

namespace yarnwick::e2e {

std::string clientBinary() {
  return std::string(YARNWICK_BINARY_DIR) + "/yarnwick";
}

std::vector<std::string> splitCrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Stepping by 2 skips the CR LF: "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n" gives "a"
  // alone.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string ircrcText(const std::string& hostLine, const std::string& logDirectory) {
  const std::string help = std::string(YARNWICK_SOURCE_DIR) + "/help";
  std::string text;
  for (const std::string& line : {std::string("1.00"), std::string("ATDT"), std::string("5551234"),
                                  hostLine, std::string("1"), std::string("2400"), help,
                                  logDirectory, std::string("joe"), std::string("Joe Smith")}) {
    text += line + "\r\n";
  }
  for (int key = 1; key <= 10; ++key) text += "\r\n";
  return text;
}

ClientRun startClient(const std::string& ircrc,
                      const std::map<std::string, std::string>& environment,
                      const std::string& arguments, int rows, const std::string& afterwards) {
  ClientRun run;
  run.directory = makeTemporaryDirectory();
  if (!ircrc.empty()) writeTextFile(run.directory + "/ircrc", ircrc);
  std::map<std::string, std::string> env = environment;
  // emplace() keeps a value the caller has already set.
  env.emplace("TERM", "xterm-256color");
  env.emplace("LANG", "C.UTF-8");
  std::string command = shellQuote(clientBinary()) + " " + arguments;
  if (!afterwards.empty()) {
    // The status is saved before the extra command overwrites $?, so a client ending with 9 still
    // gives 9.
    command = "sh -c " + shellQuote(command + "; s=$?; " + afterwards + "; exit $s");
  }
  run.terminal = std::make_unique<TmuxSession>(command, env, run.directory, 80, rows);
  return run;
}

ClientRun::~ClientRun() {
  // Without this a moved-from run would go on to remove a directory that now belongs to another.
  if (!terminal) return;  // moved from, or never started
  terminal.reset();
  removeTemporaryDirectory(directory);
}

std::string ClientRun::log() const {
  return readTextFile(directory + "/IRC.LOG");
}

}  // namespace yarnwick::e2e
