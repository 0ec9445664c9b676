#pragma once

// Whether an emulated terminal shows a frame as the front end should: every
// cell's glyph, its colours and blink, and the cursor. Header-only, for the
// tests and the fuzz target.

#include <sstream>
#include <string>

#include "console/screen.hpp"
#include "support/emulated_terminal.hpp"
#include "terminal/colours.hpp"
#include "terminal/glyphs.hpp"
#include "terminal/layout.hpp"

namespace test {

// What the front end draws with on one terminal.
struct Drawing {
  int lines = 25;
  int columns = 40;
  terminal::ColourDepth depth = terminal::ColourDepth::FULL;
  terminal::GlyphTable glyphs{};
  bool can_hide_cursor = true;     // civis
  bool has_cursor_shapes = false;  // Ss
};

namespace frame_check {

// The colours a cell shows: its ink and its ground, after reverse video.
// The terminal's own colours are -1 (ink) and -2 (ground).
struct Look {
  char32_t glyph = U' ';
  int ink = -1;
  int ground = -2;
  bool bold = false;
  bool blink = false;
};

inline Look look(char32_t glyph,
                 int foreground,
                 int background,
                 bool bold,
                 bool blink,
                 bool reverse) {
  const int ink = foreground < 0 ? -1 : foreground;
  const int ground = background < 0 ? -2 : background;
  return {glyph == 0 ? U' ' : glyph, reverse ? ground : ink,
          reverse ? ink : ground, bold, blink};
}

// Ink, bold and blink cannot be seen on a blank.
inline bool looks_alike(const Look& a, const Look& b) {
  if (a.glyph != b.glyph || a.ground != b.ground) {
    return false;
  }
  return a.glyph == U' ' ||
         (a.ink == b.ink && a.bold == b.bold && a.blink == b.blink);
}

inline std::string describe(const Look& l) {
  std::ostringstream text;
  text << "U+" << std::hex << static_cast<unsigned>(l.glyph) << std::dec
       << " ink " << l.ink << " ground " << l.ground << (l.bold ? " bold" : "")
       << (l.blink ? " blink" : "");
  return text.str();
}

}  // namespace frame_check

// Empty when the terminal shows the frame; what differs first otherwise.
inline std::string frame_mismatch(const EmulatedTerminal& shown,
                                  const console::Frame& frame,
                                  const Drawing& drawing) {
  using frame_check::Look;
  const console::Screen& screen = frame.screen;
  const terminal::Placement place =
      terminal::place_screen(drawing.lines, drawing.columns, screen.width);
  if (!place.fits) {
    return "";  // the request to enlarge the terminal is shown instead
  }
  for (int line = 0; line < drawing.lines; ++line) {
    for (int column = 0; column < drawing.columns; ++column) {
      const int r = line - place.top;
      const int c = column - place.left;
      terminal::CellStyle style =
          terminal::border_style(frame.border, drawing.depth);
      char32_t glyph = U' ';
      if (r >= 0 && r < console::SCREEN_ROWS && c >= 0 && c < screen.width) {
        const console::Cell& cell = screen.cells[r][c];
        style = terminal::cell_style(cell.attr, drawing.depth);
        glyph = style.hidden ? U' ' : drawing.glyphs[cell.code];
      }
      const Look want =
          frame_check::look(glyph, style.foreground, style.background,
                            style.bold, style.blink, style.reverse);
      const EmulatedTerminal::Shown cell = shown.at(line, column);
      const Look got =
          frame_check::look(cell.glyph, cell.foreground, cell.background,
                            cell.bold, cell.blink, cell.reverse);
      if (!frame_check::looks_alike(want, got)) {
        return "line " + std::to_string(line) + ", column " +
               std::to_string(column) + ": wanted " +
               frame_check::describe(want) + ", shown " +
               frame_check::describe(got);
      }
    }
  }
  const console::CursorState& cursor = frame.cursor;
  // A terminal that cannot hide its cursor shows it.
  if (shown.cursor_visible() != (cursor.visible || !drawing.can_hide_cursor)) {
    return std::string("the cursor is ") +
           (shown.cursor_visible() ? "shown" : "hidden");
  }
  if (!cursor.visible) {
    return "";
  }
  if (shown.cursor_line() != place.top + cursor.row - 1 ||
      shown.cursor_column() != place.left + cursor.column - 1) {
    return "the cursor stands at line " + std::to_string(shown.cursor_line()) +
           ", column " + std::to_string(shown.cursor_column());
  }
  if (drawing.has_cursor_shapes) {
    const int shape = cursor.first_line < 6 ? VTERM_PROP_CURSORSHAPE_BLOCK
                                            : VTERM_PROP_CURSORSHAPE_UNDERLINE;
    if (shown.cursor_shape() != shape || !shown.cursor_blink()) {
      return "the cursor has shape " + std::to_string(shown.cursor_shape()) +
             (shown.cursor_blink() ? ", blinking" : ", steady");
    }
  }
  return "";
}

}  // namespace test
