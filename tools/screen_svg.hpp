#pragma once

#include <string>

#include "console/screen.hpp"

namespace screenshot {

// Size of one character cell in the picture, in pixels: 40 x 25 cells make
// 800 x 600, the 4:3 of the monitor the game was drawn for.
constexpr int CELL_WIDTH = 20;
constexpr int CELL_HEIGHT = 24;
// The 40-column font is twice as wide as the 80-column one, so the glyphs
// are laid out in cells this wide and stretched by CELL_WIDTH /
// TEXT_CELL_WIDTH to fill theirs; each glyph is centred in its cell.
constexpr int TEXT_CELL_WIDTH = 16;
// From the top of a cell to the baseline of its glyph.
constexpr int BASELINE = 20;

// The screen as a standalone SVG picture: every cell's glyph in its
// foreground colour on its background colour, blinking cells (and the
// cursor, when it shows) blinking as on the PC.
std::string screen_svg(const console::Screen& screen,
                       const console::CursorState& cursor);

}  // namespace screenshot
