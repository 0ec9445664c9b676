/*
 * Fills a TerminalCodes with fixed ANSI escape sequences and defines two ready cell styles. Plain
 * codes are stored as strings, while those that carry a number are lambdas that build their text
 * on each call. No terminal description is looked up, so the codes do not depend on the machine.
 */
#pragma once

#include <string>

#include "terminal/colours.hpp"
#include "terminal/terminal_codes.hpp"

namespace test {

// A cell style in two colours of the 256-colour palette.
inline terminal::CellStyle colours(int foreground, int background) {
  terminal::CellStyle style;
  style.foreground = foreground;
  style.background = background;
  return style;
}

inline const terminal::CellStyle WHITE_ON_BLACK = colours(248, 16);
inline const terminal::CellStyle YELLOW_ON_BLUE = colours(227, 19);

// An ANSI terminal of the usual kind, spelled out by hand.
inline terminal::TerminalCodes ansi_codes() {
  terminal::TerminalCodes codes;
  codes.cursor_address = [](int line, int column) {
    return "\x1b[" + std::to_string(line + 1) + ";" +
           std::to_string(column + 1) + "H";
  };
  // Relative moves take a distance, not a position, so n goes out without the added 1.
  codes.cursor_right = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
  codes.cursor_left = [](int n) { return "\x1b[" + std::to_string(n) + "D"; };
  codes.cursor_down_by = [](int n) {
    return "\x1b[" + std::to_string(n) + "B";
  };
  codes.cursor_up_by = [](int n) { return "\x1b[" + std::to_string(n) + "A"; };
  codes.row_address = [](int line) {
    return "\x1b[" + std::to_string(line + 1) + "d";
  };
  codes.cursor_up_one = "\x1b[A";
  codes.column_address = [](int column) {
    return "\x1b[" + std::to_string(column + 1) + "G";
  };
  codes.foreground = [](int c) {
    return "\x1b[38;5;" + std::to_string(c) + "m";
  };
  codes.background = [](int c) {
    return "\x1b[48;5;" + std::to_string(c) + "m";
  };
  codes.carriage_return = "\r";
  codes.cursor_down = "\n";
  codes.cursor_left_one = "\b";
  // ESC[J erases from the cursor to the end of the screen, so the cursor has to go home first.
  codes.clear_screen = "\x1b[H\x1b[J";
  codes.clear_line = "\x1b[K";
  codes.attributes_off = "\x1b[m";
  // Resets the two colours alone; bold, blink and reverse stay on, unlike with attributes_off.
  codes.original_colours = "\x1b[39;49m";
  codes.bold = "\x1b[1m";
  codes.blink = "\x1b[5m";
  codes.reverse = "\x1b[7m";
  codes.cursor_invisible = "\x1b[?25l";
  codes.cursor_normal = "\x1b[?25h";
  codes.insert_character = "\x1b[@";
  codes.enter_insert = "\x1b[4h";
  codes.exit_insert = "\x1b[4l";
  codes.cursor_shape = [](int shape) {
    return "\x1b[" + std::to_string(shape) + " q";
  };
  codes.cursor_shape_reset = "\x1b[2 q";
  codes.auto_margins = true;
  codes.wrap_deferred = true;
  codes.move_in_attributes = true;
  return codes;
}

}  // namespace test
