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

// The screen placed as above, with room kept for a side panel (the room's
// status and chat at --join): beside the screen, which then stands at the
// left, where the terminal is wide enough; else below it where the
// terminal is tall enough; else none, and the screen as place_screen has
// it.
struct PanelArea {
  int top = 0;
  int left = 0;
  int lines = 0;  // 0: no panel
  int columns = 0;
};
constexpr int PANEL_MIN_COLUMNS = 24;
constexpr int PANEL_MIN_LINES = 4;
struct PanelPlacement {
  Placement screen;
  PanelArea panel;
};
PanelPlacement place_with_panel(int lines, int columns, int width);

// Whether the screen's last row shows anything: a mark, a coloured ground
// or the cursor.
bool last_row_in_use(const console::Screen& screen,
                     const console::CursorState& cursor);

// The request shown instead of the game in a terminal that is too small,
// for `width` x `rows`, word-wrapped to its width.
std::vector<std::string> too_small_message(int columns, int width, int rows);

}  // namespace terminal
