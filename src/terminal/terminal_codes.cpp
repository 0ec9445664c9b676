/*
 * Builds the table of control strings by asking terminfo for each capability by name. Plain
 * strings are stored as they come, while capabilities with parameters become closures that hold
 * their own copy of the string and fill in the numbers when called. Colours go through a further
 * cache, filled as they are used. The lookups read curses' current terminal, so its description
 * must be loaded before the call.
 */
#include "terminal/terminal_codes.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/terminfo.hpp"

namespace terminal {

TerminalCodes terminal_codes(ColourDepth depth) {
  TerminalCodes codes;
  // A missing capability gives an empty function rather than one returning an empty string, so
  // callers can test for it and choose another way to move.
  const auto with_one = [](const char* name) {
    const std::string capability = terminfo_string(name);
    return capability.empty() ? std::function<std::string(int)>()
                              : [capability](int value) {
                                  return terminfo_with(capability, value);
                                };
  };
  const std::string cup = terminfo_string("cup");
  if (!cup.empty()) {
    codes.cursor_address = [cup](int line, int column) {
      return terminfo_with(cup, line, column);
    };
  }
  codes.cursor_right = with_one("cuf");
  codes.cursor_left = with_one("cub");
  codes.column_address = with_one("hpa");
  codes.row_address = with_one("vpa");
  codes.cursor_down_by = with_one("cud");
  codes.cursor_up_by = with_one("cuu");
  codes.cursor_up_one = terminfo_string("cuu1");
  if (depth != ColourDepth::NONE) {
    std::string setaf = terminfo_string("setaf");
    std::string setab = terminfo_string("setab");
    // The older forms number the colours blue first.
    const bool swapped = setaf.empty() || setab.empty();
    // Both strings come from the older pair even if only one is missing, so that foreground and
    // background share one numbering.
    if (swapped) {
      setaf = terminfo_string("setf");
      setab = terminfo_string("setb");
    }
    const int count = std::min(terminfo_colours(), 256);
    // Each colour's string is worked out the first time it is wanted, then
    // kept: a colour changes at almost every frame, and working out all of
    // them at start-up took a quarter of it.
    const auto lazy_table = [count, swapped](std::string capability) {
      // Copying a std::function copies its closure; the shared pointer lets all copies fill and
      // read the same table.
      auto table = std::make_shared<std::vector<std::optional<std::string>>>(
          static_cast<std::size_t>(count));
      return [table, capability = std::move(capability), swapped,
              count](int colour) {
        // A colour the terminal does not have selects nothing.
        if (colour < 0 || colour >= count) {
          return std::string();
        }
        auto& entry = (*table)[static_cast<std::size_t>(colour)];
        if (!entry) {
          // Swaps bits 0 and 2 and keeps green and the bright bit: 1 becomes 4, 3 becomes 6, 12
          // becomes 9. Colours from 16 up keep their number.
          const int number = swapped && colour < 16
                                 ? (colour & 8) | (colour & 2) |
                                       (colour & 1) << 2 | (colour & 4) >> 2
                                 : colour;
          entry = terminfo_with(capability, number);
        }
        return *entry;
      };
    };
    codes.foreground = lazy_table(std::move(setaf));
    codes.background = lazy_table(std::move(setab));
    codes.original_colours = terminfo_string("op");
  }
  codes.carriage_return = terminfo_string("cr");
  codes.cursor_down = terminfo_string("cud1");
  codes.cursor_left_one = terminfo_string("cub1");
  codes.clear_screen = terminfo_string("clear");
  codes.clear_line = terminfo_string("el");
  codes.attributes_off = terminfo_string("sgr0");
  codes.bold = terminfo_string("bold");
  codes.blink = terminfo_string("blink");
  codes.reverse = terminfo_string("rev");
  codes.cursor_invisible = terminfo_string("civis");
  codes.cursor_normal = terminfo_string("cnorm");
  codes.insert_character = terminfo_string("ich1");
  // With neither form present this stays empty, as terminfo_with passes an empty capability
  // through.
  if (codes.insert_character.empty()) {
    codes.insert_character = terminfo_with(terminfo_string("ich"), 1);
  }
  codes.enter_insert = terminfo_string("smir");
  codes.exit_insert = terminfo_string("rmir");
  if (const std::string shape = terminfo_string("Ss"); !shape.empty()) {
    codes.cursor_shape = [shape](int number) {
      return terminfo_with(shape, number);
    };
  }
  codes.cursor_shape_reset = terminfo_string("Se");
  // An absent flag reads as false, so these assignments replace the struct's defaults, including
  // the true of move_in_attributes.
  codes.auto_margins = terminfo_flag("am");
  codes.wrap_deferred = terminfo_flag("xenl");
  codes.move_in_attributes = terminfo_flag("msgr");
  codes.erase_characters = with_one("ech");
  codes.background_erase = terminfo_flag("bce");
  return codes;
}

}  // namespace terminal
