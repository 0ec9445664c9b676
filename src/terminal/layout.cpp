/*
 * Works out where the game screen and an optional panel go in the terminal, and words the message
 * for one that is too small. The results depend on the arguments alone, so they must be worked out
 * again when the terminal's size changes.
 */
#include "terminal/layout.hpp"

#include <algorithm>

namespace terminal {

Placement place_screen(int lines, int columns, int width) {
  constexpr int ROWS = console::SCREEN_ROWS;
  if (lines < ROWS - 1 || columns < width) {
    return {};
  }
  // One line short still fits: the screen then starts at the top and gives up its last row.
  if (lines == ROWS - 1) {
    return {true, 0, (columns - width) / 2, ROWS - 1};
  }
  return {true, (lines - ROWS) / 2, (columns - width) / 2, ROWS};
}

PanelPlacement place_with_panel(int lines, int columns, int width) {
  PanelPlacement placed{place_screen(lines, columns, width), {}};
  if (!placed.screen.fits) {
    return placed;
  }
  // One blank column or line between the game and the panel.
  if (columns >= width + 1 + PANEL_MIN_COLUMNS) {
    // Moving the screen to the left edge gives the panel all the spare columns. With width 80 and
    // 120 columns it starts at column 81 and is 39 wide.
    placed.screen.left = 0;
    placed.panel = {0, width + 1, lines, columns - width - 1};
  } else if (lines >= console::SCREEN_ROWS + 1 + PANEL_MIN_LINES) {
    placed.screen.top = 0;
    placed.panel = {console::SCREEN_ROWS + 1, 0,
                    lines - console::SCREEN_ROWS - 1, columns};
  }
  return placed;
}

bool last_row_in_use(const console::Screen& screen,
                     const console::CursorState& cursor) {
  constexpr int ROW = console::SCREEN_ROWS;
  if (cursor.visible && cursor.row == ROW) {
    return true;
  }
  for (int column = 1; column <= screen.width; ++column) {
    const console::Cell& cell = screen.at(ROW, column);
    // Codes 0, 32 and 255 all draw nothing, but a background colour (attribute bits 4 to 6) shows
    // even behind a blank.
    const bool blank = cell.code == 0 || cell.code == ' ' || cell.code == 255;
    if (!blank || (cell.attr & 0x70) != 0) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> too_small_message(int columns, int width, int rows) {
  // The size stays in one piece unless the terminal is narrower still.
  const std::vector<std::string> words = {
      "Please",
      "make",
      "the",
      "terminal",
      "at",
      "least",
      std::to_string(width) + " x " + std::to_string(rows) + "."};
  // At least 1, or the loop below would never advance. With 10 columns, "Please" and "make" would
  // need 11, so "make" opens a new line, where "the" still fits.
  const auto room = static_cast<std::size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  for (const std::string& word : words) {
    // A word longer than the terminal is wide goes in pieces.
    for (std::size_t start = 0; start < word.size(); start += room) {
      const std::string piece = word.substr(start, room);
      if (lines.empty() || lines.back().size() + 1 + piece.size() > room) {
        lines.push_back(piece);
      } else {
        lines.back() += ' ' + piece;
      }
    }
  }
  return lines;
}

}  // namespace terminal
