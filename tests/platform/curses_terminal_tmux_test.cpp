// The terminal front end in a real terminal: tmux runs this test binary's
// child session in an 80x25 window, the screen is read back with
// capture-pane and keys are sent with send-keys.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/curses_terminal.h"
#include "platform/text_console.h"

namespace yarnwick::testing {
namespace {

constexpr const char* kChildVariable = "YARNWICK_TMUX_CHILD";

std::string hexKey(const std::string& key) {
  std::string out;
  for (unsigned char c : key) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", c);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

struct Terminated {};

bool readable(int fd, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, waitMs) == 1;
}

// Runs inside tmux only: draws a page and writes every key it reads, one per
// line in hex, to the file named by the variable, until SIGTERM arrives;
// then it restores the terminal and prints page 0 on the normal screen, as
// the program does on its way out.
TEST(CursesTerminalInTmux, ChildSession) {
  const char* keyFile = std::getenv(kChildVariable);
  if (keyFile == nullptr) GTEST_SKIP() << "the tmux test runs this inside tmux";
  ::alarm(60);  // bounds the child's life should the test driving it fail to end it
  FaultRelay relay;
  CursesTerminal terminal;
  TextConsole console(relay, terminal);
  std::ofstream keys(keyFile);
  terminal.setTerminationHandler([&](int) {
    keys << "terminated\n" << std::flush;
    throw Terminated{};
  });
  terminal.start();
  terminal.attach(console);
  console.print("glyphs \x01\xB3\xDB caf\x82 esc \x1b[31mred", true);
  console.setColors(0, 7);
  console.print("REVERSE", false);
  console.setColors(7, 0);
  console.locate(25, 75);
  console.print("last!", false);
  try {
    for (int i = 0; i < 40; ++i) {
      terminal.waitForKey();
      // The program's sleep wakes on the descriptor while a key waits, and
      // only then.
      const bool woken = readable(terminal.inputDescriptor(), 100);
      const std::optional<std::string> key = terminal.pollKey();
      const bool stillWoken = readable(terminal.inputDescriptor(), 0);
      keys << (key ? hexKey(*key) : "none") << (woken ? "" : " not-woken")
           << (stillWoken ? " still-woken" : "") << "\n"
           << std::flush;
      if (key == "!") {  // a shell command's turn on the normal screen
        terminal.suspend();
        std::fputs("SHELL COMMAND RAN\n", stdout);
        std::fflush(stdout);
        terminal.resume();
      }
    }
  } catch (const Terminated&) {
  }
  terminal.stop();
  terminal.stop();
  std::fputs(CursesTerminal::pageAsText(console, 0).c_str(), stdout);
}

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) output += buffer.data();
  ::pclose(pipe);
  return output;
}

std::string quoted(const std::string& text) {
  return "'" + text + "'";
}

class TmuxSession {
 public:
  TmuxSession() : socket_("yarnwick-terminal-test-" + std::to_string(::getpid())) {}
  ~TmuxSession() { std::system((tmux() + " kill-server 2>/dev/null").c_str()); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string tmux() const { return "tmux -L " + socket_ + " -f /dev/null"; }
  bool start(const std::string& command) {
    return std::system((tmux() + " new-session -d -x 80 -y 25 " + quoted(command)).c_str()) == 0;
  }
  std::string screen() const { return run(tmux() + " capture-pane -p 2>/dev/null"); }
  std::string show(const std::string& format) const {
    return run(tmux() + " display-message -p " + quoted(format) + " 2>/dev/null");
  }
  // The screen and the lines scrolled off its top.
  std::string screenAndHistory() const { return run(tmux() + " capture-pane -p -S - 2>/dev/null"); }
  std::string screenWithAttributes() const {
    return run(tmux() + " capture-pane -p -e 2>/dev/null");
  }
  // Keeps the pane's last screen once the program has ended.
  void setRemainOnExit() const {
    std::system((tmux() + " set-option -g remain-on-exit on").c_str());
  }
  void keys(const std::string& names) const {
    std::system((tmux() + " send-keys " + names).c_str());
  }
  void resize(int columns, int rows) const {
    std::system(
        (tmux() + " resize-window -x " + std::to_string(columns) + " -y " + std::to_string(rows))
            .c_str());
  }

 private:
  std::string socket_;
};

std::string fileText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Polls a condition every 20 ms, at most 5 s.
template <typename Condition>
bool eventually(Condition condition) {
  for (int i = 0; i < 250; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string line(const std::string& screen, int row) {
  std::istringstream in(screen);
  std::string text;
  for (int r = 1; r <= row && std::getline(in, text); ++r) {
  }
  return text;
}

TEST(CursesTerminalInTmux, DrawsThePageAndDecodesTheKeysOfTmux) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  char directory[] = "/tmp/yarnwick-tmux-XXXXXX";
  ASSERT_NE(::mkdtemp(directory), nullptr);
  const std::string keyFile = std::string(directory) + "/keys";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  TmuxSession tmux;
  ASSERT_TRUE(tmux.start("env TERM=xterm-256color LANG=C.UTF-8 " + std::string(kChildVariable) +
                         "=" + keyFile + " " + self +
                         " --gtest_filter=CursesTerminalInTmux.ChildSession"));
  tmux.setRemainOnExit();
  ASSERT_TRUE(eventually([&] { return tmux.screen().find("REVERSE") != std::string::npos; }))
      << tmux.screen();

  const std::string screen = tmux.screen();
  EXPECT_EQ(line(screen, 1), "glyphs ☺│█ café esc ←[31mred");
  EXPECT_EQ(line(screen, 2), "REVERSE");
  EXPECT_EQ(line(screen, 25), std::string(74, ' ') + "last!");
  EXPECT_NE(tmux.screenWithAttributes().find("7mREVERSE"), std::string::npos)
      << tmux.screenWithAttributes();

  // Each key waits for the one before it, so that an Esc is not read as Alt.
  struct Key {
    const char* names;
    const char* read;
  };
  const Key keys[] = {
      {"Home", "00 47"},  {"End", "00 4F"}, {"F1", "00 3B"},   {"F5", "00 3F"},
      {"F10", "00 44"},   {"Up", "00 48"},  {"Left", "00 4B"}, {"PPage", "00 49"},
      {"NPage", "00 51"}, {"IC", "00 52"},  {"DC", "00 53"},   {"M-q", "00 10"},
      {"Escape", "1B"},   {"BSpace", "08"}, {"Enter", "0D"},   {"-l é", "82"},
      {"a", "61"},
  };
  std::string expected;
  std::size_t sent = 0;
  for (const Key& k : keys) {
    expected += std::string(k.read) + "\n";
    ++sent;
    tmux.keys(k.names);
    EXPECT_TRUE(eventually([&] { return lineCount(fileText(keyFile)) >= sent; })) << k.names;
  }
  EXPECT_EQ(fileText(keyFile), expected);

  tmux.resize(60, 20);
  EXPECT_TRUE(eventually([&] {
    return tmux.screen().find("needs a terminal of at least 80 columns") != std::string::npos;
  })) << tmux.screen();
  tmux.resize(80, 25);
  EXPECT_TRUE(eventually([&] { return line(tmux.screen(), 2) == "REVERSE"; })) << tmux.screen();

  // After a shell command its output stays on the normal screen until the
  // next key brings the full screen back.
  tmux.keys("!");
  expected += "21\n";
  EXPECT_TRUE(eventually([&] { return fileText(keyFile) == expected; }));
  EXPECT_TRUE(eventually([&] {
    return tmux.screen().find("SHELL COMMAND RAN") != std::string::npos;
  })) << tmux.screen();
  EXPECT_EQ(tmux.show("#{alternate_on}"), "0\n");
  tmux.keys("x");
  expected += "78\n";
  EXPECT_TRUE(eventually([&] { return fileText(keyFile) == expected; }));
  EXPECT_TRUE(eventually([&] { return line(tmux.screen(), 2) == "REVERSE"; })) << tmux.screen();
  EXPECT_EQ(tmux.show("#{alternate_on}"), "1\n");

  // SIGTERM reaches the program at its next key read; the way out restores
  // the terminal and leaves the page's text on the normal screen.
  ::kill(std::stoi(tmux.show("#{pane_pid}")), SIGTERM);
  EXPECT_TRUE(eventually([&] { return tmux.show("#{pane_dead}") == "1\n"; }));
  EXPECT_EQ(fileText(keyFile), expected + "terminated\n");
  EXPECT_EQ(tmux.show("#{alternate_on}"), "0\n");
  const std::string after = tmux.screenAndHistory();
  EXPECT_NE(after.find("glyphs ☺│█ café esc ←[31mred\nREVERSE\n"), std::string::npos) << after;
  EXPECT_NE(after.find("SHELL COMMAND RAN"), std::string::npos) << after;
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace yarnwick::testing
