#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "console/palette.hpp"

namespace terminal {

// How many colours the terminal can show.
enum class ColourDepth {
  NONE,     // monochrome: attributes only
  EIGHT,    // the 8 ANSI colours; bright foregrounds as bold
  SIXTEEN,  // ANSI colours and their bright forms
  FULL,     // a 256-colour palette: entries close to the PC colours
};

using console::Rgb;

// The PC text palette, colours 0-15.
Rgb pc_rgb(int pc_colour);
// The colour of a standard 256-colour palette entry (16-255; 0-15 follow the
// usual ANSI values).
Rgb palette_rgb(int index);

// The curses colour number that shows a PC colour (0-15) at this depth;
// at EIGHT only the low three bits count. -1 at NONE.
int curses_colour(int pc_colour, ColourDepth depth);

// How one cell is drawn: curses colour numbers (-1 for none) and the
// attributes to add.
struct CellStyle {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool hidden = false;  // show a blank: the glyph has the colour of its ground
  // Compared as one block of bytes, as it has no padding: a whole redraw
  // compares the styles of every cell several times over.
  friend bool operator==(const CellStyle& a, const CellStyle& b) {
    return std::memcmp(&a, &b, sizeof(CellStyle)) == 0;
  }
};
static_assert(std::has_unique_object_representations_v<CellStyle>);

// The style of a cell with this PC attribute byte (bit 7 blink, bits 6-4
// background, bits 3-0 foreground).
CellStyle cell_style(std::uint8_t attribute, ColourDepth depth);
// The style of the area around the screen, in the border colour (0-15).
CellStyle border_style(int border, ColourDepth depth);

}  // namespace terminal
