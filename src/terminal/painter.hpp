#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/colours.hpp"

namespace terminal {

// The control strings of one terminal type, already without padding. An
// empty string or function means the terminal lacks it.
struct TerminalCodes {
  std::function<std::string(int line, int column)> cursor_address;
  std::function<std::string(int count)> cursor_right;  // cuf
  std::function<std::string(int count)> cursor_left;   // cub
  std::function<std::string(int column)> column_address;
  std::function<std::string(int line)> row_address;      // vpa
  std::function<std::string(int count)> cursor_down_by;  // cud
  std::function<std::string(int count)> cursor_up_by;    // cuu
  std::function<std::string(int colour)> foreground;
  std::function<std::string(int colour)> background;
  std::string carriage_return;
  std::string cursor_down;  // one line down, column kept or not
  std::string cursor_left_one;
  std::string cursor_up_one;
  std::string clear_screen;  // and home the cursor
  std::string clear_line;    // from the cursor to the end of its line
  std::function<std::string(int count)> erase_characters;  // ech
  std::string attributes_off;
  std::string original_colours;
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string cursor_invisible;
  std::string cursor_normal;
  std::string insert_character;  // ich1, or ich with 1
  std::string enter_insert;
  std::string exit_insert;
  // DECSCUSR: a cursor shape by number, and the terminal's own shape again.
  std::function<std::string(int shape)> cursor_shape;
  std::string cursor_shape_reset;
  bool auto_margins = false;       // am: the last column wraps
  bool wrap_deferred = false;      // xenl: ... only with the next glyph
  bool move_in_attributes = true;  // msgr
  bool background_erase = false;   // bce: erased cells take the ground set
};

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
  // The attributes set in the terminal; colours -1 for its own, UNKNOWN
  // when a reset may or may not have changed them.
  static constexpr int UNKNOWN = -2;
  struct Attributes {
    bool known = false;
    int foreground = UNKNOWN;
    int background = UNKNOWN;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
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
  bool set_now(const CellStyle& style) const;
  // The bytes that selecting this style would send.
  std::size_t style_cost(const std::optional<CellStyle>& style);

  Shown& shown(int line, int column) {
    return shown_[static_cast<std::size_t>(line * columns_ + column)];
  }
  void move_to(int line, int column);
  std::optional<std::string> motion_on_line(int column) const;
  void set_style(const CellStyle& style);
  void put_glyph(char32_t glyph);
  void paint_last_cell(char32_t glyph, const CellStyle& style);

  std::shared_ptr<const TerminalCodes> codes_;  // shared by copies
  int lines_ = 0;
  int columns_ = 0;
  std::vector<Shown> shown_;
  int cursor_line_ = -1;  // -1: not known
  int cursor_column_ = -1;
  std::optional<bool> cursor_visible_;
  Attributes attributes_;
  std::string out_;
};

// UTF-8 of a character; control characters become '?'.
std::string glyph_bytes(char32_t glyph);

}  // namespace terminal
