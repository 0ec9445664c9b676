#pragma once

#include <functional>
#include <string>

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

// The string of a capability with a parameter; empty where the terminal
// lacks it.
inline std::string with_parameter(const std::function<std::string(int)>& code,
                                  int value) {
  return code ? code(value) : std::string();
}

// The current terminal's control strings, looked up once, with colours as
// far as `depth` shows them.
TerminalCodes terminal_codes(ColourDepth depth);

}  // namespace terminal
