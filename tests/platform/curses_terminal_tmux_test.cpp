// The terminal front end in a real terminal: tmux runs the child session
// (curses_terminal_child.cpp) in an 80x25 window, the screen is read back
// with capture-pane and keys are sent with send-keys.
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
#include "support/temp_directory.h"

namespace yarnwick::testing {
namespace {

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

// The tmux server's socket is in the test's own directory, which goes
// with the test.
class TmuxSession {
 public:
  explicit TmuxSession(const TempDirectory& directory) : socket_(directory.file("tmux")) {}
  ~TmuxSession() { std::system((tmux() + " kill-server 2>/dev/null").c_str()); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  std::string tmux() const { return "tmux -S " + quoted(socket_) + " -f /dev/null"; }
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
  const TempDirectory directory("yarnwick-tmux");
  ASSERT_FALSE(directory.path().empty());
  const std::string keyFile = directory.file("keys");
  TmuxSession tmux(directory);
  ASSERT_TRUE(tmux.start("env TERM=xterm-256color LANG=C.UTF-8 " + quoted(YARNWICK_CURSES_CHILD) +
                         " " + quoted(keyFile)));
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
      {"a", "61"},        {"w", "77"},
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
  // All of the notice shows, the actual size too, wrapped at a blank.
  EXPECT_EQ(line(tmux.screen(), 1), "Yarnwick needs a terminal of at least 80 columns and 24 rows")
      << tmux.screen();
  EXPECT_EQ(line(tmux.screen(), 2), "(this one is 60x20).") << tmux.screen();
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
}

// The frames are made from each terminal's own description: the page, its
// reverse video and a window that scrolls frame by frame come out alike on
// terminals with and without colours, a scroll region or a last cell that
// can be written (ansi wraps there and has no scroll region).
class CursesTerminalKinds : public ::testing::TestWithParam<const char*> {};

TEST_P(CursesTerminalKinds, DrawAndScrollFromTheTerminalsOwnDescription) {
  if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const TempDirectory directory("yarnwick-tmux");
  ASSERT_FALSE(directory.path().empty());
  const std::string keyFile = directory.file("keys");
  TmuxSession tmux(directory);
  ASSERT_TRUE(tmux.start("env TERM=" + std::string(GetParam()) + " LANG=C.UTF-8 " +
                         quoted(YARNWICK_CURSES_CHILD) + " " + quoted(keyFile)));
  ASSERT_TRUE(eventually([&] { return tmux.screen().find("REVERSE") != std::string::npos; }))
      << tmux.screen();
  EXPECT_EQ(line(tmux.screen(), 1), "glyphs ☺│█ café esc ←[31mred");
  EXPECT_NE(tmux.screenWithAttributes().find("7mREVERSE"), std::string::npos)
      << tmux.screenWithAttributes();
  EXPECT_EQ(line(tmux.screen(), 25), std::string(74, ' ') + "last!");

  tmux.keys("s");
  ASSERT_TRUE(eventually([&] { return line(tmux.screen(), 13) == "scroll 7"; })) << tmux.screen();
  const std::string screen = tmux.screen();
  for (int row = 10; row <= 13; ++row) {
    EXPECT_EQ(line(screen, row), "scroll " + std::to_string(row - 6)) << screen;
  }
  EXPECT_EQ(line(screen, 14), "") << screen;
  EXPECT_EQ(line(screen, 2), "REVERSE") << screen;
  EXPECT_EQ(line(screen, 15), "") << screen;
  EXPECT_EQ(line(screen, 25), std::string(74, ' ') + "last!") << screen;
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursesTerminalKinds,
                         ::testing::Values("xterm-256color", "screen-256color", "linux", "vt100",
                                           "ansi"),
                         [](const ::testing::TestParamInfo<const char*>& kind) {
                           std::string name = kind.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace yarnwick::testing
