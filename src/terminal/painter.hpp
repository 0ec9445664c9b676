#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/attributes.hpp"
#include "terminal/colours.hpp"
#include "terminal/cursor_motion.hpp"
#include "terminal/terminal_codes.hpp"

namespace terminal {

// One cell to show (lines and columns from 0).
struct CellChange {
  int line = 0;
  int column = 0;
  char32_t glyph = U' ';
  CellStyle style;
};

// Writes cells to a terminal in the fewest bytes it can find, keeping track
// of what the terminal shows, where its cursor stands and which attributes
// are set, across frames. Bytes collect until take().
class Painter {
 public:
  explicit Painter(TerminalCodes codes);

  // A terminal of this size whose contents, cursor and attributes are
  // unknown.
  void resize(int lines, int columns);
  // Someone else wrote to the terminal: nothing about it is known any more,
  // not even whether the cursor shows.
  void forget();

  // Clears the whole terminal with the ground of this style; every cell must
  // then be painted.
  void clear(const CellStyle& style);
  // A cell (lines and columns from 0); nothing is sent when the terminal
  // already shows it.
  void paint(int line, int column, char32_t glyph, const CellStyle& style);
  // Many cells, in whichever order of their runs sends the fewest bytes,
  // counting the change to the style `then`, if any (the style of the
  // cell at the cursor, where an echo would go).
  void paint_all(const std::vector<CellChange>& cells,
                 const std::optional<CellStyle>& then = std::nullopt);
  // Shows or hides the cursor; a shown cursor stands at (line, column).
  void show_cursor(int line, int column);
  void hide_cursor();
  // Whether the cursor is known to be shown.
  bool cursor_shown() const { return cursor_visible_ == true; }
  // Blanks a whole line in the attributes set.
  void clear_line(int line);
  // The terminal's own attributes, as before the program started.
  void reset_attributes();
  // ... and the cursor visible, whatever was sent before.
  void give_back();
  // Bytes that change nothing Painter tracks (a cursor shape, say).
  void append(const std::string& bytes) { out_ += bytes; }

  // What to send since the last call.
  std::string take();

 private:
  struct Shown {
    char32_t glyph = U' ';
    CellStyle style;
    bool known = false;
  };
  // Cells next to each other on a line in one style, written in one go.
  struct Run {
    std::size_t first = 0;
    std::size_t end = 0;
    CellStyle style;
  };
  bool erases_to(const CellStyle& style) const;
  void erase(int line, int column, int count, const CellStyle& style);
  void paint_runs(const std::vector<CellChange>& cells,
                  const std::vector<Run>& runs,
                  const std::vector<std::size_t>& order);
  // The bytes that selecting this style would send.
  std::size_t style_cost(const std::optional<CellStyle>& style) const;

  Shown& shown(int line, int column) {
    return shown_[static_cast<std::size_t>(line * columns_ + column)];
  }
  void move_to(int line, int column);
  void set_style(const CellStyle& style);
  void put_glyph(char32_t glyph);
  void paint_last_cell(char32_t glyph, const CellStyle& style);

  std::shared_ptr<const TerminalCodes> codes_;  // shared by copies
  int lines_ = 0;
  int columns_ = 0;
  std::vector<Shown> shown_;
  CursorPlace cursor_;
  std::optional<bool> cursor_visible_;
  Attributes attributes_;
  std::string out_;
};

// Appends the UTF-8 of a glyph; control characters, which the terminal
// would act on, become '?'.
void append_glyph(std::string& out, char32_t glyph);

}  // namespace terminal
