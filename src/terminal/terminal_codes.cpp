#include "terminal/terminal_codes.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "terminal/terminfo.hpp"

namespace terminal {

TerminalCodes terminal_codes(ColourDepth depth) {
  TerminalCodes codes;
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
  if (depth != ColourDepth::NONE) {
    // Looked up ahead: a colour changes at almost every frame.
    std::string setaf = terminfo_string("setaf");
    std::string setab = terminfo_string("setab");
    // The older forms number the colours blue first.
    const bool swapped = setaf.empty() || setab.empty();
    if (swapped) {
      setaf = terminfo_string("setf");
      setab = terminfo_string("setb");
    }
    const int count = std::min(COLORS, 256);
    auto foregrounds = std::make_shared<std::vector<std::string>>();
    auto backgrounds = std::make_shared<std::vector<std::string>>();
    for (int colour = 0; colour < count; ++colour) {
      const int number = swapped && colour < 16
                             ? (colour & 8) | (colour & 2) | (colour & 1) << 2 |
                                   (colour & 4) >> 2
                             : colour;
      foregrounds->push_back(terminfo_with(setaf, number));
      backgrounds->push_back(terminfo_with(setab, number));
    }
    // A colour the terminal does not have selects nothing.
    const auto from_table =
        [](const std::shared_ptr<const std::vector<std::string>>& table) {
          return [table](int colour) {
            return colour < static_cast<int>(table->size())
                       ? (*table)[static_cast<std::size_t>(colour)]
                       : std::string();
          };
        };
    codes.foreground = from_table(foregrounds);
    codes.background = from_table(backgrounds);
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
  codes.auto_margins = terminfo_flag("am");
  codes.wrap_deferred = terminfo_flag("xenl");
  codes.move_in_attributes = terminfo_flag("msgr");
  codes.erase_characters = with_one("ech");
  codes.background_erase = terminfo_flag("bce");
  return codes;
}

}  // namespace terminal
