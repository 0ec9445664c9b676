#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/screen.hpp"
#include "terminal/colours.hpp"
#include "terminal/glyphs.hpp"
#include "terminal/layout.hpp"
#include "terminal/painter.hpp"

namespace terminal {

// Shows the console's frames on a terminal of a known size through a file
// descriptor: only the cells that changed since the last frame, the screen
// centred in a larger terminal, a request to enlarge it in a smaller one,
// the cursor where and in the shape the frame wants it.
class FrameRenderer {
 public:
  FrameRenderer(int fd,
                TerminalCodes codes,
                ColourDepth depth,
                const GlyphTable& glyphs,
                int lines,
                int columns);

  void present(const console::Frame& frame);
  // The terminal has a new size, and what it shows is unknown: everything
  // is drawn again.
  void resize(int lines, int columns);
  // Someone else changed what the terminal shows (it was cleared while the
  // game was stopped, say): everything is drawn again.
  void repaint();
  // Whether the game's screen fits (in a terminal one line short, while its
  // last row is blank); when it does not, the request is shown.
  bool fits() const {
    return placement_.fits &&
           (placement_.rows == console::SCREEN_ROWS || !last_row_in_use_);
  }

  // Text for a panel beside or below the screen (place_with_panel), asked
  // for whenever the panel is drawn: `lines` rows of at most `columns`
  // glyphs, each one cell wide. Empty: no panel, the screen centred.
  using PanelText =
      std::function<std::vector<std::u32string>(int lines, int columns)>;
  void set_panel(PanelText text);
  // The panel's text changed: its cells that differ are drawn.
  void refresh_panel();
  // Whether a panel shows now (the terminal has room for it).
  bool panel_shown() const { return fits() && panel_area_.lines > 0; }

  // Leaves the terminal's attributes and cursor as they were before the
  // game, on a blank bottom line. Nothing is drawn afterwards, until
  // take_back().
  void give_back();
  // The terminal is the game's again (after a stop): everything is drawn
  // again, as the last frame had it.
  void take_back();

 private:
  enum class Shape { NONE, UNDERLINE, BLOCK };

  void show();
  void place(int width);
  void add_panel_cells();
  void add_screen_cell(int row, int column);
  // The style most blanks among these cells have, if any is blank.
  static std::optional<CellStyle> commonest_blank(
      const std::vector<CellChange>& cells);
  // The style an echo at the cursor will most likely want.
  std::optional<CellStyle> style_at_cursor(
      const console::CursorState& cursor) const;
  void draw_too_small(int rows);
  void place_cursor();
  void write_out();

  int fd_;
  Painter painter_;
  ColourDepth depth_;
  GlyphTable glyphs_;
  std::array<CellStyle, 256> styles_;  // by attribute byte
  std::function<std::string(int shape)> cursor_shape_;
  std::string cursor_shape_reset_;
  int lines_ = 0;
  int columns_ = 0;
  bool active_ = true;

  bool have_frame_ = false;
  console::Screen last_screen_;
  console::CursorState last_cursor_;
  int last_border_ = 0;
  Placement placement_;
  PanelText panel_;
  PanelArea panel_area_;
  bool last_row_in_use_ = false;  // by the last frame
  bool full_redraw_ = true;
  int message_rows_ = 0;  // the rows the request shown asks for; 0: none
  Shape shown_shape_ = Shape::NONE;
  std::vector<CellChange> changes_;  // the cells a frame changed
};

}  // namespace terminal
