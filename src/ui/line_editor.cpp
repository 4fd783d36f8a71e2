#include "ui/line_editor.h"

#include <algorithm>
#include <array>

#include "ui/channel_slots.h"
#include "ui/edit_view.h"
#include "ui/input_history.h"
#include "ui/status_line.h"
#include "ui/typed_letters.h"

namespace yarnwick {
namespace {

constexpr char kCtrlG = 7;
constexpr char kShownCtrlG = '\xDF';  // upper half block

// What the editor does after a key.
enum class Next {
  Redraw,   // repaint row 25, then wait for the next key
  Wait,     // the key counts as ignored: wait without repainting
  Restart,  // begin again with the text in LineEdit::restartText
  Finish,   // return the buffer as the entered line
  Discard,  // return an empty line
  Abandon,  // the help viewer ran; no line at all
};

struct LineEdit {
  SessionState& s;
  CommandRunner runCommand;
  EditView view;
  std::string restartText;
};

bool isPrintable(const std::string& key) {
  if (key.size() != 1) return false;
  const auto byte = static_cast<unsigned char>(key[0]);
  return (byte >= 32 && byte <= 125) || key[0] == kCtrlG;
}

Next insertCharacter(LineEdit& e, char typed) {
  EditView& v = e.view;
  if (v.buffer.size() >= kEditBufferLimit) return Next::Wait;
  const char byte = typed == kCtrlG ? kShownCtrlG : typed;
  const auto at = static_cast<std::size_t>(v.position() - 1);
  if (at < v.buffer.size() && !e.s.insertFlag) {
    v.buffer[at] = byte;
  } else {
    v.buffer.insert(at, 1, byte);
  }
  advanceCursor(v);
  return Next::Redraw;
}

// A letter typed outside ASCII goes in as its ASCII form, one character
// after another; one without a form is ignored like any other unknown key.
Next insertTypedLetter(LineEdit& e, char typed) {
  Next next = Next::Wait;
  for (char c : asciiFormOfTypedLetter(typed)) {
    if (insertCharacter(e, c) == Next::Redraw) next = Next::Redraw;
  }
  return next;
}

Next backspace(LineEdit& e) {
  EditView& v = e.view;
  if (v.windowStart == 1 && v.cursorColumn == 1) return Next::Wait;
  v.buffer.erase(static_cast<std::size_t>(v.position() - 2), 1);
  retreatCursor(v);
  return Next::Redraw;
}

Next deleteAtCursor(LineEdit& e) {
  EditView& v = e.view;
  if (v.length() == 0 || v.position() == v.length() + 1) return Next::Wait;
  v.buffer.erase(static_cast<std::size_t>(v.position() - 1), 1);
  return Next::Redraw;
}

Next cursorLeft(LineEdit& e) {
  retreatCursor(e.view);
  return Next::Redraw;
}

Next cursorRight(LineEdit& e) {
  if (e.view.position() < e.view.length() + 1) advanceCursor(e.view);
  return Next::Redraw;
}

Next cursorHome(LineEdit& e) {
  e.view.windowStart = 1;
  e.view.cursorColumn = 1;
  return Next::Redraw;
}

Next cursorEnd(LineEdit& e) {
  placeAtEnd(e.view);
  return Next::Redraw;
}

Next finish(LineEdit&) {
  return Next::Finish;
}

Next discard(LineEdit&) {
  return Next::Discard;
}

Next nextChannel(LineEdit& e) {
  if (selectNextChannel(e.s)) redrawStatusLine(e.s);
  return Next::Wait;
}

Next previousChannel(LineEdit& e) {
  if (selectPreviousChannel(e.s)) redrawStatusLine(e.s);
  return Next::Wait;
}

Next listAllChannels(LineEdit& e) {
  listChannels(e.s);
  return Next::Wait;
}

Next historyUp(LineEdit& e) {
  e.restartText = historyBack(e.s.history);
  return Next::Restart;
}

Next historyDown(LineEdit& e) {
  e.restartText = historyForward(e.s.history);
  return Next::Restart;
}

Next clearScreen(LineEdit& e) {
  e.runCommand(e.s, "/clear");
  return Next::Wait;
}

Next help(LineEdit& e) {
  e.runCommand(e.s, "/help");
  return Next::Abandon;
}

// Ends the program; should the session go on after all, the key is ignored.
Next quit(LineEdit& e) {
  e.runCommand(e.s, "/quit");
  return Next::Wait;
}

Next toggleInsert(LineEdit& e) {
  e.s.insertFlag = !e.s.insertFlag;
  return Next::Redraw;
}

struct KeyBinding {
  bool extended;  // the byte 0 followed by the code
  char code;
  Next (*handle)(LineEdit&);
};

// The editing keys, tried in this order after the printable characters.
constexpr std::array kKeyTable{
    KeyBinding{false, 13, finish},                   // Enter
    KeyBinding{false, 8, backspace},                 // Backspace
    KeyBinding{true, scan::kPgUp, nextChannel},      // PgUp
    KeyBinding{true, scan::kPgDn, previousChannel},  // PgDn
    KeyBinding{true, scan::kAltL, listAllChannels},  // Alt-L
    KeyBinding{true, scan::kDel, deleteAtCursor},    // Del
    KeyBinding{true, scan::kLeft, cursorLeft},       // Left
    KeyBinding{true, scan::kRight, cursorRight},     // Right
    KeyBinding{true, scan::kUp, historyUp},          // Up
    KeyBinding{true, scan::kDown, historyDown},      // Down
    KeyBinding{true, scan::kHome, cursorHome},       // Home
    KeyBinding{true, scan::kEnd, cursorEnd},         // End
    KeyBinding{true, scan::kAltC, clearScreen},      // Alt-C
    KeyBinding{true, scan::kAltH, help},             // Alt-H
    KeyBinding{true, scan::kAltQ, quit},             // Alt-Q
    KeyBinding{false, 14, discard},                  // Ctrl-N
    KeyBinding{false, 27, discard},                  // Esc
    KeyBinding{true, scan::kIns, toggleInsert},      // Ins
};

bool matches(const KeyBinding& binding, const std::string& key) {
  if (binding.extended) return key.size() == 2 && key[0] == '\0' && key[1] == binding.code;
  return key.size() == 1 && key[0] == binding.code;
}

Next handleKey(LineEdit& e, const std::string& key) {
  if (isPrintable(key)) return insertCharacter(e, key[0]);
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 0x80) {
    return insertTypedLetter(e, key[0]);
  }
  const auto* binding = std::find_if(kKeyTable.begin(), kKeyTable.end(),
                                     [&](const KeyBinding& b) { return matches(b, key); });
  return binding == kKeyTable.end() ? Next::Wait : binding->handle(e);
}

// Begins the edit again with a text: a single keystroke is handled as the
// first key of an empty line, a longer text becomes the line. Returns the
// key still to be handled, or "" when the line has been drawn.
std::string restart(LineEdit& e, const std::string& text) {
  const bool keystroke = text.size() == 1 || (!text.empty() && text[0] == '\0');
  e.view.buffer = keystroke ? "" : text;
  placeAtEnd(e.view);
  e.s.platform.console.locate(25, 1);
  if (keystroke) return text;
  drawEditView(e.s.platform.console, e.view);
  return "";
}

// The next key; "" when none waits and the line is empty. The wait for a
// key sleeps on the keyboard.
std::string awaitKey(LineEdit& e) {
  TextConsole& console = e.s.platform.console;
  for (;;) {
    std::string key = console.readKey();
    if (!key.empty() || e.view.buffer.empty()) return key;
    console.waitForKey();
  }
}

// Narrowing the window moved the cursor to its top; it goes back to where
// the conversation continues, so that whatever the line leads to (a
// command's output, an error's message, a restart of the main loop that
// skips the status line's redraw) lands there and not on row 1.
EditedLine endWithLine(SessionState& s, std::string line) {
  s.platform.console.setWindow(1, 23);
  s.platform.console.setColors(7, 0);
  s.platform.console.locate(std::max(s.savedRow, 1), 1);
  return {EditOutcome::Line, std::move(line)};
}

EditedLine finishLine(LineEdit& e) {
  drawEmptyPrompt(e.s.platform.console);
  storeInHistory(e.s.history, e.view.buffer);
  std::string line = e.view.buffer;
  std::replace(line.begin(), line.end(), kShownCtrlG, kCtrlG);
  return endWithLine(e.s, std::move(line));
}

EditedLine discardLine(LineEdit& e) {
  drawEmptyPrompt(e.s.platform.console);
  return endWithLine(e.s, "");
}

}  // namespace

EditedLine editLine(SessionState& s, const std::string& firstText, CommandRunner runCommand) {
  s.platform.console.setWindow(25, 25);
  LineEdit e{s, runCommand, {}, {}};
  std::string key = restart(e, firstText);
  for (;;) {
    if (key.empty()) {
      key = awaitKey(e);
      if (key.empty()) return endWithLine(s, "");
    }
    const Next next = handleKey(e, key);
    key.clear();
    switch (next) {
      case Next::Redraw:
        drawEditView(s.platform.console, e.view);
        break;
      case Next::Wait:
        break;
      case Next::Restart:
        key = restart(e, e.restartText);
        break;
      case Next::Finish:
        return finishLine(e);
      case Next::Discard:
        return discardLine(e);
      case Next::Abandon:
        return {EditOutcome::Abandoned, ""};
    }
  }
}

}  // namespace yarnwick
