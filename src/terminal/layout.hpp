#pragma once

#include <string>
#include <vector>

#include "console/screen.hpp"

namespace terminal {

// Where the game's screen of `width` x 25 cells stands in a terminal of
// `lines` x `columns`: from the top-left corner when the sizes match,
// centred in a larger one, nowhere in a smaller one. A terminal one line
// short (80 x 24 is the usual default) shows rows 1 to 24: the game keeps
// its last row blank.
struct Placement {
  bool fits = false;
  int top = 0;
  int left = 0;
  int rows = console::SCREEN_ROWS;  // the screen's rows shown
};
Placement place_screen(int lines, int columns, int width);

// Whether the screen's last row shows anything: a mark, a coloured ground
// or the cursor.
bool last_row_in_use(const console::Screen& screen,
                     const console::CursorState& cursor);

// The request shown instead of the game in a terminal that is too small,
// for `width` x `rows`, word-wrapped to its width.
std::vector<std::string> too_small_message(int columns, int width, int rows);

}  // namespace terminal
