#include "platform/frame_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/cp437.h"
#include "platform/terminal_style.h"

namespace yarnwick {
namespace {

// The text in lines of at most `width` characters, broken at blanks where it
// can be and inside a word longer than a line where it must.
std::vector<std::string_view> wrappedAtBlanks(std::string_view text, int width) {
  std::vector<std::string_view> lines;
  const auto most = static_cast<std::size_t>(std::max(width, 1));
  while (!text.empty()) {
    std::size_t cut = text.size();
    if (cut > most) {
      const std::size_t blank = text.rfind(' ', most);
      cut = blank == std::string_view::npos || blank == 0 ? most : blank;
    }
    lines.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  return lines;
}

}  // namespace

FrameWriter::FrameWriter(TerminalCodes codes)
    : codes_(std::move(codes)),
      cursorMoves_(static_cast<std::size_t>(kScreenRows) * kScreenColumns) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string utf8 = cp437::utf8(cp437::toUnicode(static_cast<std::uint8_t>(byte)));
    Glyph& glyph = glyphs_[static_cast<std::size_t>(byte)];
    glyph.length = static_cast<std::uint32_t>(std::min(utf8.size(), glyph.bytes.size()));
    std::copy_n(utf8.begin(), glyph.length, glyph.bytes.begin());
  }
  frame_.reserve(kFrameReserve);
}

void FrameWriter::setTerminalSize(int rows, int columns) {
  rows_ = std::max(rows, 1);
  columns_ = std::max(columns, 1);
}

int FrameWriter::lastShownRow() const {
  // With 24 terminal rows and hidden_ at 1 this is 25; with hidden_ at 0 it is 24.
  return std::min(kScreenRows, rows_ + hidden_);
}

const std::string& FrameWriter::cursorTo(int row, int column) {
  std::string& move = cursorMoves_[static_cast<std::size_t>(row) * kScreenColumns +
                                   static_cast<std::size_t>(column)];
  if (move.empty()) move = codes_.cursorTo(row, column);
  return move;
}

const std::string& FrameWriter::scrollRegion(int top, int bottom) {
  const int key = top * 256 + bottom;
  auto known = scrollRegions_.find(key);
  if (known == scrollRegions_.end()) {
    known = scrollRegions_.emplace(key, codes_.scrollRegion ? codes_.scrollRegion(top, bottom) : "")
                .first;
  }
  return known->second;
}

const std::string& FrameWriter::scrollForwardBy(int rows) {
  std::optional<std::string>& by =
      scrollsBy_[static_cast<std::size_t>(std::clamp(rows, 0, kScreenRows))];
  // An unset entry has not been asked for yet; an empty string means the terminal has no such
  // code.
  if (!by) by = codes_.scrollForwardBy ? codes_.scrollForwardBy(rows) : "";
  return *by;
}

const std::string& FrameWriter::lookOf(std::uint8_t attribute) {
  std::string& look = looks_[attribute];
  if (lookKnown_[attribute]) return look;
  const CellStyle style = styleForAttribute(attribute, codes_.colours);
  // Starting from normal makes a look independent of the one before it, so bold or reverse cannot
  // linger.
  look = codes_.normal;
  if (style.bold) look += codes_.bold;
  if (style.reverse) look += codes_.reverse;
  if (style.foreground >= 0 && style.foreground < 16) {
    look += codes_.foreground[static_cast<std::size_t>(style.foreground)];
  }
  if (style.background >= 0 && style.background < 16) {
    look += codes_.background[static_cast<std::size_t>(style.background)];
  }
  lookKnown_[attribute] = true;
  return look;
}

void FrameWriter::start() {
  frame_.clear();
  attribute_ = kPlain;
}

void FrameWriter::end() {
  // The next frame assumes the attributes are off when it starts, and changes sends no reset of
  // its own.
  if (attribute_ != kPlain) frame_ += codes_.normal;
  attribute_ = kPlain;
}

void FrameWriter::writeCells(const TextConsole& console, int page, int row, ColumnSpan span) {
  if (row <= hidden_ || row > lastShownRow()) return;
  const int terminalRow = row - 1 - hidden_;
  int last = std::min(span.last, columns_);
  // Writing the terminal's last cell would scroll it away on such a terminal.
  if (codes_.lastCellScrolls && terminalRow == rows_ - 1 && last == columns_) --last;
  if (span.first > last) return;
  frame_ += cursorTo(terminalRow, span.first - 1);
  const Cell* cells = &console.cell(page, row, 1);  // a row's cells lie side by side
  // The glyphs of a run of one attribute are gathered here and appended at once.
  std::array<char, kScreenColumns * sizeof(Glyph::bytes)> run{};
  for (int column = span.first; column <= last;) {
    const std::uint8_t attribute = cells[column - 1].attribute;
    if (attribute != attribute_) {
      frame_ += lookOf(attribute);
      attribute_ = attribute;
    }
    char* end = run.data();
    for (; column <= last && cells[column - 1].attribute == attribute; ++column) {
      const Glyph& glyph = glyphs_[cells[column - 1].glyph];
      std::memcpy(end, glyph.bytes.data(), glyph.bytes.size());
      end += glyph.length;
    }
    frame_.append(run.data(), static_cast<std::size_t>(end - run.data()));
  }
}

void FrameWriter::scrollWindow(const TextConsole& console, int page, const WindowScroll& scroll) {
  // Rows scrolled up out of sight above the terminal are simply gone; rows
  // below its bottom would bring in what was never drawn, so such a window
  // is drawn anew, as is one whose every row is new, and one that would
  // move the terminal's never written last cell into view.
  const int top = std::max(scroll.top, hidden_ + 1);
  const bool bringsUpLastCell = codes_.lastCellScrolls && scroll.bottom - hidden_ == rows_;
  // Rows 5 to 10 can scroll by at most 5, since by 6 nothing old would remain. scrollTerminal must
  // be tested last because it already appends to the frame when it succeeds.
  if (scroll.bottom > lastShownRow() || scroll.rows > scroll.bottom - top || bringsUpLastCell ||
      !scrollTerminal(top - 1 - hidden_, scroll.bottom - 1 - hidden_, scroll.rows)) {
    for (int row = top; row <= scroll.bottom; ++row)
      writeCells(console, page, row, {1, kScreenColumns});
  }
}

bool FrameWriter::scrollTerminal(int top, int bottom, int rows) {
  const std::string& region = scrollRegion(top, bottom);
  const std::string& by = scrollForwardBy(rows);
  // Nothing has been appended yet, so the caller can still draw the window instead.
  if (region.empty() || (by.empty() && codes_.scrollForward.empty())) return false;
  // The attributes are off here (a scroll comes first in a frame), so the
  // rows it brings in are plain blanks until they are drawn.
  frame_ += region;
  // The move follows the region because setting a region may move the cursor, and a line scroll
  // works only from the region's bottom row.
  frame_ += cursorTo(bottom, 0);
  if (!by.empty() && (rows > 1 || codes_.scrollForward.empty())) {
    frame_ += by;
  } else {
    for (int i = 0; i < rows; ++i) frame_ += codes_.scrollForward;
  }
  // Without the full region back, later scrolling would stay confined to this window.
  frame_ += scrollRegion(0, rows_ - 1);
  return true;
}

const std::string& FrameWriter::whole(const TextConsole& console, int page) {
  start();
  // Attributes go off before clearing, as some terminals erase with the current background colour.
  frame_ += codes_.normal;
  frame_ += codes_.clearScreen;
  for (int row = 1; row <= kScreenRows; ++row) writeCells(console, page, row, {1, kScreenColumns});
  end();
  return frame_;
}

const std::string& FrameWriter::changes(const TextConsole& console, int page,
                                        const ScreenChanges& changes) {
  start();
  // The scroll goes first, as it would otherwise shift spans already drawn.
  if (changes.scroll) scrollWindow(console, page, *changes.scroll);
  for (int row = 1; row <= kScreenRows; ++row) {
    const ColumnSpan span = changes.rows[static_cast<std::size_t>(row - 1)];
    if (!span.empty()) writeCells(console, page, row, span);
  }
  end();
  return frame_;
}

const std::string& FrameWriter::notice(std::string_view text) {
  start();
  frame_ += codes_.normal;
  frame_ += codes_.clearScreen;
  const std::vector<std::string_view> lines = wrappedAtBlanks(text, columns_);
  for (int row = 0; row < rows_ && row < static_cast<int>(lines.size()); ++row) {
    std::string_view line = lines[static_cast<std::size_t>(row)];
    // The last cell of a terminal that scrolls when it is written stays empty.
    if (codes_.lastCellScrolls && row == rows_ - 1 && static_cast<int>(line.size()) == columns_) {
      line.remove_suffix(1);
    }
    // A small terminal may still have more rows than the page: no cached move.
    frame_ += codes_.cursorTo(row, 0);
    frame_ += line;
  }
  return frame_;
}

}  // namespace yarnwick
