#pragma once

#include <array>
#include <cstdint>

namespace console {

constexpr int SCREEN_ROWS = 25;
constexpr int MAX_COLUMNS = 80;

// One character cell: a code page 437 byte and a PC attribute byte
// (bit 7 blink, bits 6-4 background, bits 3-0 foreground).
struct Cell {
  std::uint8_t code = 32;
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct Screen {
  int width = 40;
  std::array<std::array<Cell, MAX_COLUMNS>, SCREEN_ROWS> cells{};

  // Rows and columns count from 1, as the game counts them.
  Cell& at(int row, int column) { return cells[row - 1][column - 1]; }
  const Cell& at(int row, int column) const {
    return cells[row - 1][column - 1];
  }
  friend bool operator==(const Screen&, const Screen&) = default;
};

struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = false;
  int first_line = 6;  // scan lines of the cursor shape, 0-31
  int last_line = 7;
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// Everything a display needs to show one moment of the console.
struct Frame {
  const Screen& screen;
  CursorState cursor;
  int border = 0;  // border colour 0-15
  // At an accepted answer: a digest of the game's own state there (see
  // Console::set_answer_digest), 0 when nobody gave one.
  std::uint32_t game = 0;
};

}  // namespace console
