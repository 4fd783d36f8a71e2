#pragma once
// The terminal front end: shows the console's shown page in the top-left
// 80 by 25 cells of the terminal (in a terminal of 24 rows the session page
// without its top row) and is the keyboard the console reads. ncursesw sets
// the terminal's modes and enters and leaves full-screen use; the frames
// are FrameWriter's, from the terminal's own escape strings. Every cell is
// drawn as its code page 437 glyph in Unicode with its colours, so no byte
// the program prints ever reaches the terminal raw. Keys are read as raw
// bytes from standard input and decoded by KeyDecoder, whatever TERM
// claims. The screen is pushed when the program is about to wait and at
// most every kFlushIntervalMs while it is busy.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/keyboard.h"
#include "platform/terminal_signals.h"
#include "platform/text_console.h"
#include "platform/thread_sleep.h"

struct screen;  // ncurses' SCREEN

namespace yarnwick {

class FrameWriter;

class CursesTerminal : public Keyboard {
 public:
  static constexpr std::int64_t kFlushIntervalMs = 30;
  static constexpr int kReadChunk = 4096;
  // While the program is busy and has not slept, the key read asks the
  // system whether input or a signal waits at most this often.
  static constexpr std::int64_t kBusyInputCheckMs = 1;

  // Touches nothing yet; it waits for keys in sleeps of `sleep`'s.
  explicit CursesTerminal(ThreadSleep& sleep);
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Full screen, raw input, no echo, colours, the cursor hidden, the signal
  // handlers (TerminalSignals). Throws std::runtime_error when the terminal
  // cannot be driven at all.
  void start();
  // The console whose shown page is drawn.
  void attach(TextConsole& console);
  // Draws the shown page now (nothing when it has not changed).
  void flush();
  // Flushes when the last flush is more than kFlushIntervalMs old.
  void flushIfDue();
  // Acts on a recorded SIGWINCH, SIGTERM or SIGHUP: the key reads do it
  // anyway; whoever waits on something else (the serial line while
  // dialling) calls it so that an ending signal is not held back.
  void serviceSignals();
  // Leaves full screen for a shell command on a cleared normal screen, and
  // comes back redrawing all.
  void suspend();
  void resume();
  // Restores the terminal, drops keys typed but not read so that they do
  // not reach the shell, and leaves the cursor in column 1 of a fresh line
  // for what is printed next; idempotent, and safe once a signal has been
  // recorded.
  void stop();
  // The program's sleep: brings the screen up to date and sleeps until
  // bytes wait on standard input or on the other descriptor (none when -1),
  // a signal arrives, a lone Esc's delay runs out or timeoutMs (-1: no
  // limit) have passed. Keys and signals that woke it are taken in, so the
  // key read after it asks the system nothing. At once when a key waits.
  // True when something woke it, false when the time ran out or another
  // signal broke it off.
  bool sleepUntilInput(int timeoutMs, int otherDescriptor);
  // Called with the signal's number from pollKey, waitForKey and sleepUntilInput once
  // SIGTERM, SIGHUP or SIGINT arrived, or (as SIGHUP) when the terminal went
  // away. Without one the program ends by the signal, with the terminal
  // restored.
  void setTerminationHandler(std::function<void(int)> handler);

  // A key if one waits; also flushes when the last flush is due.
  std::optional<std::string> pollKey() override;
  // Flushes, then sleeps until a key waits; the key stays for pollKey.
  void waitForKey() override;

  // The page as UTF-8 rows, each ended by a line feed, trailing blanks and
  // empty trailing rows dropped: what is printed on the normal screen once
  // the terminal has been restored.
  static std::string pageAsText(const TextConsole& console, int page);
  // Rows first to last of the page the same way, empty rows kept.
  static std::string rowsAsText(const TextConsole& console, int page, int first, int last);

 private:
  static std::int64_t nowMs();
  static std::int64_t nowUs();
  void readWaitingInput();
  // One sleep on standard input, the signal descriptor and another
  // descriptor (-1: none), at most timeoutMs (-1: no limit) and never past
  // a lone Esc's delay; what woke it is acted on. True when something did.
  bool waitOnce(int timeoutMs, int otherDescriptor);
  // Acts on what waits on standard input and the signal descriptor: one
  // call to the system, and none at all between two checks of a busy
  // program.
  void checkInput();
  // A stop sent from outside: the shell gets its modes and the normal
  // screen back while the program is stopped, and the full screen comes
  // back whole when it continues.
  void stopForShell();
  void inputGone();
  // Hands the end to the termination handler, or ends the program by the
  // signal with the terminal restored.
  void terminate(int signalNumber);
  void handleResize();
  // Brings the terminal up to date with the shown page.
  void pushScreen();
  void draw();
  void drawNotice();
  // After endwin (at the start, after a shell command or a stop) the next
  // frame first has curses take the terminal back.
  void enterFullScreen();
  bool fits() const;
  int hiddenTopRows() const;
  void writeNewRowsAfterCommand();
  void endCommandInterlude();
  // All of the bytes go out, however long the terminal takes them; the
  // thread's sleep serves what shares it while they wait.
  void send(const std::string& bytes);

  TextConsole* console_ = nullptr;
  screen* screen_ = nullptr;
  bool started_ = false;
  bool suspended_ = false;
  // After a shell command the terminal stays on the screen that shows the
  // command's output: what the shown page gains meanwhile (the prompt to
  // press a key) is written below it as plain text, and the full screen
  // comes back with the next key.
  bool afterCommand_ = false;
  std::vector<std::string> rowsAfterCommand_;
  bool wroteAfterCommand_ = false;
  bool inputOpen_ = true;
  bool redrawAll_ = true;
  bool noticeShown_ = false;
  bool cursesEnded_ = true;
  std::uint64_t drawnRevision_ = 0;
  int drawnPage_ = -1;
  std::uint64_t bellsRung_ = 0;
  std::int64_t lastFlushMs_ = 0;
  ThreadSleep& sleep_;
  int frameOutput_ = 1;  // standard output until start opens its own (openFrameOutput)
  std::unique_ptr<FrameWriter> writer_;
  KeyDecoder decoder_;
  TerminalSignals signals_;
  std::function<void(int)> onTerminate_;
  bool checkInputNext_ = true;  // the program slept since input was last looked at
  std::int64_t lastInputCheckUs_ = 0;
};

}  // namespace yarnwick
