#pragma once

#include <string>
#include <vector>

#include "terminal/colours.hpp"
#include "terminal/terminal_codes.hpp"

namespace terminal {

// The attributes set in a terminal, as the style of the cells they draw.
// Colours are -1 for the terminal's own and UNKNOWN_COLOUR where a reset may
// or may not have changed them; `hidden` is the glyph's business, not the
// terminal's, and stays false.
struct Attributes {
  static constexpr int UNKNOWN_COLOUR = -2;

  bool known = false;
  CellStyle style = unknown_colours();

  // After the terminal's attributes_off: everything off, the colours perhaps
  // too.
  static Attributes off();
  // After attributes_off and original_colours.
  static Attributes plain() { return {true, CellStyle{}}; }
  // Whether cells of this style are drawn with these attributes.
  bool are(const CellStyle& wanted) const;
  // Whether bold, blink or reverse is on.
  bool any_on() const { return style.bold || style.blink || style.reverse; }

 private:
  static CellStyle unknown_colours() {
    CellStyle style;
    style.foreground = UNKNOWN_COLOUR;
    style.background = UNKNOWN_COLOUR;
    return style;
  }
};

// The bytes that change the attributes from `now` to those of `wanted`,
// turning off only what must go off; `now` becomes what they set.
std::string change_attributes(const TerminalCodes& codes,
                              Attributes& now,
                              const CellStyle& wanted);

// Attribute strings sent one after the other, as one SGR sequence where each
// of them is made of SGRs (and character-set selections, which then follow
// it): "\e[m" "\e[38;5;124m" "\e[5m" becomes "\e[0;38;5;124;5m".
std::string joined_attributes(const std::vector<std::string>& parts);

}  // namespace terminal
