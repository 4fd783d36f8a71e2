#pragma once
// The bytes that bring a terminal up to date with a page of cells. The
// escape strings come from the terminal's description once, and a frame is
// put together from cached strings: a cursor movement for each run of
// changed cells, an attribute change where the attribute changes, the
// glyphs as UTF-8, and a scroll of a window sent as a scroll of the
// terminal. Each frame ends with the attributes off, the scroll region
// whole and nothing else left set, so the terminal's state between frames
// is the plain one the terminal library also takes it to be.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_changes.h"
#include "platform/text_console.h"

namespace yarnwick {

// What the terminal is sent for each thing a frame does.
struct TerminalCodes {
  std::string clearScreen;  // clears it and puts the cursor at the top left
  std::string normal;       // every attribute off
  std::string bold;
  std::string reverse;
  int colours = 0;  // 0: draw without colours
  // By curses colour number; used when colours is not 0.
  std::array<std::string, 16> foreground{};
  std::array<std::string, 16> background{};
  // Row and column from 0.
  std::function<std::string(int row, int column)> cursorTo;
  // Rows top to bottom from 0; "" when the terminal has no scroll region.
  std::function<std::string(int top, int bottom)> scrollRegion;
  // At the bottom of the scroll region: moves it up a row ("" when it cannot).
  std::string scrollForward;
  // The same by several rows at once; "" when the terminal cannot.
  std::function<std::string(int rows)> scrollForwardBy;
  // The terminal wraps and scrolls as soon as its last cell is written, so
  // that cell is never written.
  bool lastCellScrolls = false;
};

class FrameWriter {
 public:
  explicit FrameWriter(TerminalCodes codes);

  // The terminal's size; a new size forgets nothing but which cells it shows.
  void setTerminalSize(int rows, int columns);
  // The page's rows 1 to hiddenTopRows are above the terminal's top row (on
  // a terminal a row short, the session page gives up its top row).
  void setHiddenTopRows(int rows) { hidden_ = rows; }

  // The whole page on a cleared screen.
  const std::string& whole(const TextConsole& console, int page);
  // What changed since the last frame, the scroll first.
  const std::string& changes(const TextConsole& console, int page, const ScreenChanges& changes);
  // A cleared screen with the text from its top left, broken at blanks into
  // lines as wide as the terminal, as many as it has rows for.
  const std::string& notice(std::string_view text);

 private:
  static constexpr int kPlain = -1;  // the attribute state after `normal`

  void start();
  void end();
  void writeCells(const TextConsole& console, int page, int row, ColumnSpan span);
  void scrollWindow(const TextConsole& console, int page, const WindowScroll& scroll);
  // Terminal rows top to bottom (from 0) moved up by rows; false, with
  // nothing sent, when the terminal cannot.
  bool scrollTerminal(int top, int bottom, int rows);
  const std::string& cursorTo(int row, int column);
  const std::string& lookOf(std::uint8_t attribute);
  const std::string& scrollRegion(int top, int bottom);
  const std::string& scrollForwardBy(int rows);
  int lastShownRow() const;

  TerminalCodes codes_;
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  int hidden_ = 0;
  std::string frame_;
  int attribute_ = kPlain;
  // A glyph's UTF-8 bytes (at most three for code page 437).
  struct Glyph {
    std::array<char, 4> bytes{};
    std::uint32_t length = 0;
  };
  // Room for a whole page of three-byte glyphs with their escapes, so that
  // a frame is not grown piece by piece.
  static constexpr std::size_t kFrameReserve = 16384;
  std::array<Glyph, 256> glyphs_;
  std::array<std::string, 256> looks_;
  std::array<bool, 256> lookKnown_{};
  // By terminal row * kScreenColumns + column; "" until first used.
  std::vector<std::string> cursorMoves_;
  std::map<int, std::string> scrollRegions_;  // by top * 256 + bottom
  std::array<std::optional<std::string>, kScreenRows + 1> scrollsBy_;
};

}  // namespace yarnwick
