#include "platform/curses_terminal.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/frame_writer.h"

namespace yarnwick {
namespace {

constexpr int kRows = TextConsole::kRows;
constexpr int kColumns = TextConsole::kColumns;
// The common terminal has a row fewer than the screen: it still shows the
// session page, less its top row (see hiddenTopRows).
constexpr int kFewestRows = kRows - 1;
constexpr int kSessionPage = 1;

// Wide characters reach the terminal only under a UTF-8 locale.
void chooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A terminal description may ask for delays ("$<5>") that only tputs
// understands; no terminal this program meets needs them, so they go.
std::string withoutPadding(std::string text) {
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos || text.find_first_not_of("0123456789.*/", at + 2) != end) {
      at += 2;
      continue;
    }
    text.erase(at, end - at + 1);
  }
  return text;
}

std::string capability(const char* name) {
  char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return "";
  return withoutPadding(text);
}

// Puts the cursor in column 1 of a line of its own, wherever the text
// before it stopped: a full row of blanks wraps only when the cursor was
// past column 1, and the carriage return then comes back to the start of
// the row it wrapped to. Text left of the cursor stays.
std::string freshLine(int columns) {
  return std::string(static_cast<std::size_t>(std::max(columns, 1)), ' ') + '\r';
}

// Frames go out through a descriptor of their own on the terminal, opened
// without blocking: a terminal that stops taking them (a remote session
// that stalls) then leaves the thread free to serve what shares it while
// the frame waits. Standard output's own open description, which the shell
// shares, keeps its mode. Where the terminal cannot be opened again, frames
// go to standard output as it is.
int openFrameOutput() {
  std::array<char, 256> name{};
  if (::ttyname_r(STDOUT_FILENO, name.data(), name.size()) != 0) return STDOUT_FILENO;
  const int fd = ::open(name.data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  return fd >= 0 ? fd : STDOUT_FILENO;
}

// A row's glyphs as UTF-8 without their trailing blanks (byte 0x00 shows
// as a blank too).
std::string trimmedRowAsUtf8(std::string glyphs) {
  glyphs.erase(glyphs.find_last_not_of(std::string_view(" \0", 2)) + 1);
  return cp437::toUtf8(glyphs);
}

std::string parameterised(const char* name, int first, int second = 0) {
  char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return "";
  char* made = tiparm(text, first, second);
  return made == nullptr ? "" : withoutPadding(made);
}

// The escape strings of the terminal curses was started on, from its description.
TerminalCodes terminalCodes() {
  TerminalCodes codes;
  codes.clearScreen = capability("clear");
  codes.normal = capability("sgr0");
  codes.bold = capability("bold");
  codes.reverse = capability("rev");
  const int colours = tigetnum("colors");
  if (has_colors() && colours > 0 && !capability("setaf").empty() && !capability("setab").empty()) {
    codes.colours = colours;
    for (int colour = 0; colour < std::min(colours, 16); ++colour) {
      codes.foreground[static_cast<std::size_t>(colour)] = parameterised("setaf", colour);
      codes.background[static_cast<std::size_t>(colour)] = parameterised("setab", colour);
    }
  }
  codes.cursorTo = [](int row, int column) { return parameterised("cup", row, column); };
  codes.scrollRegion = [](int top, int bottom) { return parameterised("csr", top, bottom); };
  codes.scrollForward = capability("ind");
  codes.scrollForwardBy = [](int rows) { return parameterised("indn", rows); };
  codes.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  return codes;
}

}  // namespace

CursesTerminal::CursesTerminal(ThreadSleep& sleep) : sleep_(sleep) {}

CursesTerminal::~CursesTerminal() {
  stop();
}

std::int64_t CursesTerminal::nowUs() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t CursesTerminal::nowMs() {
  return nowUs() / 1000;
}

void CursesTerminal::start() {
  if (started_) return;
  chooseUtf8Locale();
  // Our handlers go in first so that curses leaves SIGTERM, SIGWINCH and
  // SIGTSTP to us.
  signals_.install();
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) screen_ = newterm("xterm", stdout, stdin);
  if (screen_ == nullptr) {
    signals_.uninstall();
    throw std::runtime_error("this terminal cannot be driven full screen (check TERM)");
  }
  set_term(screen_);
  // Until curses has been ended and resumed once, it takes itself to be
  // starting up and writes every cursor movement out on its own; ended once
  // here, it sends each frame in one write.
  endwin();
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // keys are decoded from the raw bytes
  typeahead(-1);          // never hold back a screen update for typed keys
  leaveok(stdscr, TRUE);
  idlok(stdscr, TRUE);  // a scrolled window goes out as a scroll of the terminal
  curs_set(0);
  writer_ = std::make_unique<FrameWriter>(terminalCodes());
  frameOutput_ = openFrameOutput();
  cursesEnded_ = true;
  signals_.setEmergencyRestore(capability("sgr0") + capability("cnorm") + capability("rmcup"));
  started_ = true;
  suspended_ = false;
  redrawAll_ = true;
  signals_.setStopsDeferred(true);
  handleResize();
}

void CursesTerminal::attach(TextConsole& console) {
  console_ = &console;
  redrawAll_ = true;
}

void CursesTerminal::stop() {
  if (!started_) return;
  started_ = false;
  signals_.setStopsDeferred(false);
  if (!suspended_) endwin();
  suspended_ = false;
  // endwin leaves the cursor as curs_set last made it; the shell wants it seen.
  send(capability("cnorm"));
  const int columns = COLS;
  delscreen(screen_);
  screen_ = nullptr;
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  send(freshLine(columns));
  if (frameOutput_ != STDOUT_FILENO) ::close(frameOutput_);
  frameOutput_ = STDOUT_FILENO;
  signals_.uninstall();
}

void CursesTerminal::suspend() {
  if (!started_ || suspended_) return;
  def_prog_mode();
  endwin();
  cursesEnded_ = true;
  send(capability("clear"));
  suspended_ = true;
  signals_.setStopsDeferred(false);
}

void CursesTerminal::resume() {
  if (!started_ || !suspended_) return;
  reset_prog_mode();  // raw keys again; the full screen waits for the next key
  suspended_ = false;
  signals_.setStopsDeferred(true);
  afterCommand_ = true;
  wroteAfterCommand_ = false;
  rowsAfterCommand_.clear();
  if (console_ == nullptr) return endCommandInterlude();
  for (int row = 1; row <= kRows; ++row) {
    rowsAfterCommand_.push_back(console_->rowText(console_->shownPage(), row));
  }
}

void CursesTerminal::writeNewRowsAfterCommand() {
  const int page = console_->shownPage();
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    std::string now = console_->rowText(page, row);
    if (now == rowsAfterCommand_[row - 1]) continue;
    rowsAfterCommand_[row - 1] = now;
    text += "\r\n" + trimmedRowAsUtf8(std::move(now));
  }
  if (text.empty()) return;
  // The command may have left the cursor anywhere in a line.
  if (!wroteAfterCommand_) text = freshLine(COLS) + text;
  wroteAfterCommand_ = true;
  send(text);
}

void CursesTerminal::endCommandInterlude() {
  afterCommand_ = false;
  // The normal screen keeps the cursor where the full screen found it, in
  // column 1 once curses has moved there: below the prompt, what comes
  // after the full screen (the next command, the closing text) cannot
  // write over it.
  if (wroteAfterCommand_) send("\r\n");
  handleResize();  // the window may have changed while the command ran
}

void CursesTerminal::setTerminationHandler(std::function<void(int)> handler) {
  onTerminate_ = std::move(handler);
}

bool CursesTerminal::fits() const {
  return LINES >= kFewestRows && COLS >= kColumns;
}

// On a terminal a row short, the session page keeps its status and input
// lines in view and gives up its top conversation row, which is the one
// about to scroll away; the other page's window is rows 1 to 24 and shows
// whole.
int CursesTerminal::hiddenTopRows() const {
  if (LINES >= kRows || console_ == nullptr || console_->shownPage() != kSessionPage) return 0;
  return kRows - LINES;
}

void CursesTerminal::handleResize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  redrawAll_ = true;
  noticeShown_ = false;
  flush();
}

void CursesTerminal::flushIfDue() {
  if (nowMs() - lastFlushMs_ > kFlushIntervalMs) pushScreen();
}

void CursesTerminal::flush() {
  // Every sleep of the program is preceded by a flush: whatever ends the
  // sleep is looked at by the next key read.
  checkInputNext_ = true;
  pushScreen();
}

void CursesTerminal::pushScreen() {
  if (!started_ || suspended_) return;
  if (afterCommand_) return writeNewRowsAfterCommand();
  lastFlushMs_ = nowMs();
  if (!fits()) {
    if (!noticeShown_) drawNotice();
    return;
  }
  if (console_ == nullptr) return;
  const bool changed =
      redrawAll_ || console_->revision() != drawnRevision_ || console_->shownPage() != drawnPage_;
  if (changed) draw();
  if (console_->bells() != bellsRung_) {
    bellsRung_ = console_->bells();
    beep();
  }
}

void CursesTerminal::enterFullScreen() {
  if (!cursesEnded_) return;
  // Curses puts the terminal back into full-screen use on its first update
  // after endwin; it is given an empty one, and the frames are ours.
  werase(stdscr);
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  cursesEnded_ = false;
}

void CursesTerminal::drawNotice() {
  enterFullScreen();
  writer_->setTerminalSize(LINES, COLS);
  send(
      writer_->notice("Yarnwick needs a terminal of at least 80 columns and 24 rows (this one is " +
                      std::to_string(COLS) + "x" + std::to_string(LINES) + ")."));
  noticeShown_ = true;
  redrawAll_ = true;  // the page comes back whole once the terminal is big enough
}

void CursesTerminal::draw() {
  const int page = console_->shownPage();
  writer_->setTerminalSize(LINES, COLS);
  writer_->setHiddenTopRows(hiddenTopRows());
  if (redrawAll_ || page != drawnPage_) {
    enterFullScreen();
    console_->takeChanges(page);  // everything is drawn now
    send(writer_->whole(*console_, page));
  } else {
    send(writer_->changes(*console_, page, console_->takeChanges(page)));
  }
  drawnRevision_ = console_->revision();
  drawnPage_ = page;
  redrawAll_ = false;
}

void CursesTerminal::serviceSignals() {
  if (!started_) return;
  const TerminalSignals::Received received = signals_.take();
  if (received.resize && !suspended_ && !afterCommand_) handleResize();
  if (received.stop) stopForShell();
  if (received.terminate) terminate(received.terminateSignal);
}

void CursesTerminal::stopForShell() {
  if (suspended_) return TerminalSignals::stopHere();  // the command's modes stay
  if (afterCommand_) {
    reset_shell_mode();  // the normal screen is shown already
  } else {
    def_prog_mode();
    endwin();
    cursesEnded_ = true;
    send(capability("cnorm"));
  }
  TerminalSignals::stopHere();
  // The shell may have changed its modes while the program was stopped;
  // they are the ones to restore at the end.
  def_shell_mode();
  reset_prog_mode();
  // The window may have changed size meanwhile.
  if (!afterCommand_) handleResize();
}

void CursesTerminal::terminate(int signalNumber) {
  if (onTerminate_) return onTerminate_(signalNumber);
  stop();
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

void CursesTerminal::inputGone() {
  // The terminal closed (hang-up, end of input): stop listening to it and end as on SIGHUP.
  inputOpen_ = false;
  terminate(SIGHUP);
}

void CursesTerminal::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = ::write(frameOutput_, bytes.data() + sent, bytes.size() - sent);
    if (count > 0) {
      sent += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EAGAIN) {
      // Whatever shares the thread goes on meanwhile. A hang-up ends the
      // wait, and the write then fails.
      sleep_.awaitRoom(frameOutput_);
    } else if (count == 0 || errno != EINTR) {
      return;  // the terminal is gone: its hang-up ends the program
    }
  }
}

bool CursesTerminal::waitOnce(int timeoutMs, int otherDescriptor) {
  const std::int64_t keyDueMs = decoder_.timeout(nowMs());
  if (keyDueMs >= 0 && (timeoutMs < 0 || keyDueMs < timeoutMs)) {
    timeoutMs = static_cast<int>(keyDueMs);
  }
  std::array<pollfd, 3> wake{{{inputOpen_ ? STDIN_FILENO : -1, POLLIN, 0},
                              {signals_.descriptor(), POLLIN, 0},
                              {otherDescriptor, POLLIN, 0}}};
  const int ready = sleep_.poll(wake, timeoutMs);
  if (ready < 0) return false;
  // Whatever was waiting is acted on now: the key read that follows need
  // not ask again.
  checkInputNext_ = false;
  lastInputCheckUs_ = nowUs();
  if (wake[1].revents != 0) serviceSignals();
  if (wake[0].revents != 0 && inputOpen_) readWaitingInput();
  return ready > 0;
}

void CursesTerminal::checkInput() {
  waitOnce(0, -1);
}

void CursesTerminal::readWaitingInput() {
  char bytes[kReadChunk];
  const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
  if (count > 0) {
    decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(count)), nowMs());
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    inputGone();
  }
}

std::optional<std::string> CursesTerminal::pollKey() {
  if (!started_) return std::nullopt;
  // Counted in microseconds, so that a millisecond's boundary just after
  // the last look does not bring on another.
  if (checkInputNext_ || nowUs() - lastInputCheckUs_ >= kBusyInputCheckMs * 1000) checkInput();
  flushIfDue();
  std::optional<std::string> key = decoder_.next(nowMs());
  if (key && afterCommand_) endCommandInterlude();
  return key;
}

void CursesTerminal::waitForKey() {
  if (!started_) return;
  flush();
  while (!decoder_.hasKey(nowMs())) {
    pushScreen();  // a resize redraws here
    waitOnce(-1, -1);
  }
  if (afterCommand_) endCommandInterlude();
}

bool CursesTerminal::sleepUntilInput(int timeoutMs, int otherDescriptor) {
  flush();
  if (decoder_.hasKey(nowMs())) return true;
  return waitOnce(timeoutMs, otherDescriptor) || decoder_.hasKey(nowMs());
}

std::string CursesTerminal::rowsAsText(const TextConsole& console, int page, int first, int last) {
  std::string text;
  for (int row = first; row <= last; ++row) {
    text += trimmedRowAsUtf8(console.rowText(page, row)) + '\n';
  }
  return text;
}

std::string CursesTerminal::pageAsText(const TextConsole& console, int page) {
  std::string text;
  std::string emptyRows;  // held back until a later row shows something
  for (int row = 1; row <= kRows; ++row) {
    const std::string line = trimmedRowAsUtf8(console.rowText(page, row));
    if (line.empty()) {
      emptyRows += '\n';
      continue;
    }
    text += emptyRows + line + '\n';
    emptyRows.clear();
  }
  return text;
}

}  // namespace yarnwick
