#include "platform/text_console.h"

#include <algorithm>

#include "platform/error_numbers.h"

namespace yarnwick {
namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr auto kBlankRow = [] {
  std::array<char, kScreenColumns> row{};
  row.fill(static_cast<char>(kBlank));
  return row;
}();

// The bytes that move the cursor, clear or ring rather than show a glyph.
constexpr bool isControl(std::uint8_t byte) {
  return (byte >= 7 && byte <= 13) || (byte >= 28 && byte <= 31);
}

bool isFunctionKey(const std::string& key) {
  return key.size() == 2 && key[0] == '\0' && key[1] >= scan::kF1 &&
         key[1] < scan::kF1 + TextConsole::kFunctionKeys;
}

}  // namespace

TextConsole::TextConsole(const FaultRelay& faults, Keyboard& keyboard)
    : faults_(faults), keyboard_(keyboard) {}

void TextConsole::selectPages(int active, int shown) {
  if (active < 0 || active >= kPages || shown < 0 || shown >= kPages) {
    faults_.raise(error::kIllegalFunctionCall);
    return;
  }
  // Selecting the pages already in use keeps the window. The cursor needs no step here, since
  // cursor() looks it up by the active page.
  const bool changed = active != active_ || shown != shown_;
  active_ = active;
  shown_ = shown;
  ++revision_;
  if (changed) {
    top_ = 1;
    bottom_ = 24;
  }
}

void TextConsole::setColors(int foreground, int background) {
  attribute_ = static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

void TextConsole::setWindow(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > kRows) {
    faults_.raise(error::kIllegalFunctionCall);
    return;
  }
  top_ = top;
  bottom_ = bottom;
  cursor() = Cursor{top_, 1};
}

void TextConsole::put(int row, int column, Cell cell) {
  Cell& shown = pages_[active_].row(row)[column - 1];
  if (shown.glyph == cell.glyph && shown.attribute == cell.attribute) return;
  shown = cell;
  changes_[active_].markCells(row, column, column);
}

void TextConsole::blankRow(int row) {
  putRun(row, 1, std::string_view(kBlankRow.data(), kBlankRow.size()));
}

// Writes glyphs side by side on one row and marks the cells that changed
// once, however many there are: from the first that differs to the last.
void TextConsole::putRun(int row, int column, std::string_view glyphs) {
  Cell* cells = &pages_[active_].row(row)[column - 1];
  const auto differs = [&](std::size_t i) {
    return cells[i].glyph != static_cast<std::uint8_t>(glyphs[i]) ||
           cells[i].attribute != attribute_;
  };
  std::size_t first = 0;
  while (first < glyphs.size() && !differs(first)) ++first;
  if (first == glyphs.size()) return;
  std::size_t end = glyphs.size();
  while (!differs(end - 1)) --end;
  // The cells in between that were the same already are written again as
  // they were: one plain loop, whatever the text.
  for (std::size_t i = first; i < end; ++i) {
    cells[i] = Cell{static_cast<std::uint8_t>(glyphs[i]), attribute_};
  }
  changes_[active_].markCells(row, column + static_cast<int>(first),
                              column + static_cast<int>(end) - 1);
}

void TextConsole::clearWindow() {
  for (int row = top_; row <= bottom_; ++row) blankRow(row);
  cursor() = Cursor{top_, 1};
  ++revision_;
}

void TextConsole::scrollUp() {
  Page& page = pages_[active_];
  // The window's rows move up one, and the top row's cells come round as the
  // bottom row. That row is drawn whole whatever it held (the tracker marks
  // it so), so it is blanked without a look at its cells.
  const auto window = page.order.begin() + top_ - 1;
  std::rotate(window, window + 1, page.order.begin() + bottom_);
  page.row(bottom_).fill(Cell{kBlank, attribute_});
  changes_[active_].scrolledUp(top_, bottom_);
}

void TextConsole::lineEnd() {
  Cursor& c = cursor();
  c.column = 1;
  if (c.row == bottom_) {
    scrollUp();
  } else if (c.row < bottom_) {
    ++c.row;
  }
  // A cursor below the window (row 25 while the window ends above it) stays
  // on its row: nothing outside the window ever scrolls.
}

// Shows the text's first byte as a glyph, and those after it up to the next
// control byte or the end of the cursor's row; returns how many it showed.
std::size_t TextConsole::putGlyphs(std::string_view text) {
  if (cursor().column > kColumns) lineEnd();
  Cursor& c = cursor();
  const std::size_t limit =
      std::min(text.size(), static_cast<std::size_t>(kColumns - c.column + 1));
  std::size_t n = 1;
  while (n < limit && !isControl(static_cast<std::uint8_t>(text[n]))) ++n;
  putRun(c.row, c.column, text.substr(0, n));
  c.column += static_cast<int>(n);  // past column 80 the wrap waits for the next character
  return n;
}

void TextConsole::tabulate() {
  if (cursor().column > kColumns) lineEnd();
  Cursor& c = cursor();
  // From column 10 the stop is 17. From column 75 it is 81, which leaves the wrap waiting just as
  // a glyph in column 80 does.
  const int stop = std::min(((c.column - 1) / 8 + 1) * 8 + 1, kColumns + 1);
  while (c.column < stop) {
    put(c.row, c.column, Cell{kBlank, attribute_});
    ++c.column;
  }
}

bool TextConsole::putControl(std::uint8_t byte) {
  Cursor& c = cursor();
  switch (byte) {
    case 7:
      ++bells_;
      break;
    case 8:
      // Erases as it steps back, unlike byte 29, which just moves. At column 1 it stays put rather
      // than climbing to the row above.
      if (c.column > 1) {
        --c.column;
        put(c.row, c.column, Cell{kBlank, attribute_});
      }
      break;
    case 9:
      tabulate();
      break;
    case 10:
    case 13:
      lineEnd();
      break;
    case 11:
      c = Cursor{top_, 1};
      break;
    case 12:
      clearWindow();
      break;
    case 28:
      if (c.column < kColumns) ++c.column;
      break;
    case 29:
      if (c.column > 1) --c.column;
      break;
    case 30:
      if (c.row > top_) --c.row;
      break;
    case 31:
      if (c.row < bottom_) ++c.row;
      break;
    default:
      return false;
  }
  return true;
}

void TextConsole::print(std::string_view text, bool withLineEnd) {
  const int columnsLeft = kColumns - cursor().column + 1;
  // Ten characters at column 75 have 6 columns left, so they start on the next row. At column 1 a
  // text too long for the row is not moved, and wraps as it is written.
  if (cursor().column > 1 && static_cast<int>(text.size()) > columnsLeft) lineEnd();
  while (!text.empty()) {
    const auto byte = static_cast<std::uint8_t>(text.front());
    text.remove_prefix(isControl(byte) && putControl(byte) ? 1 : putGlyphs(text));
  }
  if (withLineEnd) lineEnd();
  ++revision_;
}

void TextConsole::printLine(std::string_view text) {
  print(text, false);
  const Cursor& c = cursor();
  if (c.column <= kColumns) {
    const int rest = kColumns - c.column + 1;
    putRun(c.row, c.column, std::string_view(kBlankRow.data(), static_cast<std::size_t>(rest)));
  }
  lineEnd();
  ++revision_;
}

void TextConsole::locate(int row, int column) {
  // Row 25 is accepted even when the window ends above it.
  const bool rowAllowed = (row >= top_ && row <= bottom_) || row == kRows;
  if (!rowAllowed || column < 1 || column > kColumns) {
    faults_.raise(error::kIllegalFunctionCall);
    return;
  }
  cursor() = Cursor{row, column};
}

int TextConsole::cursorColumn() const {
  return cursorColumn(active_);
}

int TextConsole::cursorColumn(int page) const {
  // A cursor waiting to wrap stands at 81 internally and is reported as 80.
  return std::min(cursors_[page].column, kColumns);
}

std::string TextConsole::readKey() {
  if (!typedAhead_.empty()) {
    std::string key(1, typedAhead_.front());
    typedAhead_.pop_front();
    return key;
  }
  std::optional<std::string> key = keyboard_.pollKey();
  if (!key) return "";
  if (isFunctionKey(*key)) {
    const std::string& text = functionKeyTexts_[(*key)[1] - scan::kF1];
    if (!text.empty()) {
      // The queue is empty at this point, so nothing is lost by replacing it. A text of LIST
      // returns L now and leaves I, S and T for the next three calls. A key without a text falls
      // through and returns its two-character code.
      typedAhead_.assign(text.begin() + 1, text.end());
      return text.substr(0, 1);
    }
  }
  return *key;
}

void TextConsole::waitForKey() {
  // Queued characters count as a waiting key; sleeping on the keyboard would hold them back until
  // another key came.
  if (typedAhead_.empty()) keyboard_.waitForKey();
}

void TextConsole::setFunctionKeyText(int key, std::string_view text) {
  if (key < 1 || key > kFunctionKeys) {
    faults_.raise(error::kIllegalFunctionCall);
    return;
  }
  functionKeyTexts_[key - 1] = std::string(text.substr(0, kFunctionKeyTextLimit));
}

std::string TextConsole::readTypedLine(std::string_view prompt) {
  print(prompt, false);
  std::string line;
  for (;;) {
    std::string key = readKey();
    // readKey() returns an empty string when no key waits, so the loop sleeps here instead of
    // spinning.
    if (key.empty()) {
      waitForKey();
      continue;
    }
    if (key == "\r") break;
    if (key == "\b") {
      // With nothing typed yet the key is ignored, which keeps the prompt from being erased.
      if (!line.empty()) {
        line.pop_back();
        print("\b", false);
      }
      continue;
    }
    const auto byte = static_cast<std::uint8_t>(key[0]);
    // Two-character keys, control bytes and 127 are dropped; bytes from 128 up are accepted as
    // characters.
    if (key.size() == 1 && byte >= 32 && byte != 127) {
      line += key;
      print(key, false);
    }
  }
  print("", true);
  return line;
}

const Cell& TextConsole::cell(int page, int row, int column) const {
  return pages_[page].row(row)[column - 1];
}

std::string TextConsole::rowText(int page, int row) const {
  std::string text;
  text.reserve(kColumns);
  for (const Cell& c : pages_[page].row(row)) text += static_cast<char>(c.glyph);
  return text;
}

}  // namespace yarnwick
