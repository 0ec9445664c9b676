#include "terminal/colours.hpp"

#include <array>

namespace terminal {
namespace {

// ANSI numbering puts red before blue: PC colour -> ANSI colour.
constexpr std::array<int, 16> PC_TO_ANSI = {0, 4,  2,  6,  1, 5,  3,  7,
                                            8, 12, 10, 14, 9, 13, 11, 15};

constexpr std::array<Rgb, 16> ANSI_PALETTE = {{
    {0x00, 0x00, 0x00},
    {0xCD, 0x00, 0x00},
    {0x00, 0xCD, 0x00},
    {0xCD, 0xCD, 0x00},
    {0x00, 0x00, 0xEE},
    {0xCD, 0x00, 0xCD},
    {0x00, 0xCD, 0xCD},
    {0xE5, 0xE5, 0xE5},
    {0x7F, 0x7F, 0x7F},
    {0xFF, 0x00, 0x00},
    {0x00, 0xFF, 0x00},
    {0xFF, 0xFF, 0x00},
    {0x5C, 0x5C, 0xFF},
    {0xFF, 0x00, 0xFF},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0xFF, 0xFF},
}};

constexpr std::array<int, 6> CUBE_LEVELS = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

constexpr int distance(const Rgb& a, const Rgb& b) {
  const int dr = a.red - b.red;
  const int dg = a.green - b.green;
  const int db = a.blue - b.blue;
  return dr * dr + dg * dg + db * db;
}

constexpr Rgb entry_rgb(int index) {
  if (index < 16) {
    return ANSI_PALETTE[static_cast<std::size_t>(index)];
  }
  if (index < 232) {
    const int cube = index - 16;
    return {CUBE_LEVELS[static_cast<std::size_t>(cube / 36)],
            CUBE_LEVELS[static_cast<std::size_t>(cube / 6 % 6)],
            CUBE_LEVELS[static_cast<std::size_t>(cube % 6)]};
  }
  const int grey = 8 + 10 * (index - 232);
  return {grey, grey, grey};
}

// Entries 0-15 are left out: terminals let users restyle them, while the
// cube and the grey ramp are the same everywhere.
constexpr int nearest_palette_entry(const Rgb& wanted) {
  int best = 16;
  for (int index = 17; index < 256; ++index) {
    if (distance(entry_rgb(index), wanted) <
        distance(entry_rgb(best), wanted)) {
      best = index;
    }
  }
  return best;
}

// Worked out by the compiler: at start-up it took a fifth of the front
// end's own time.
constexpr std::array<int, 16> FULL_PALETTE_ENTRIES = [] {
  std::array<int, 16> result{};
  for (std::size_t colour = 0; colour < 16; ++colour) {
    result[colour] = nearest_palette_entry(console::PC_PALETTE[colour]);
  }
  return result;
}();

}  // namespace

Rgb pc_rgb(int pc_colour) {
  return console::PC_PALETTE[pc_colour & 15];
}

Rgb palette_rgb(int index) {
  return entry_rgb(index);
}

int curses_colour(int pc_colour, ColourDepth depth) {
  switch (depth) {
    case ColourDepth::NONE:
      return -1;
    case ColourDepth::EIGHT:
      return PC_TO_ANSI[pc_colour & 7];
    case ColourDepth::SIXTEEN:
      return PC_TO_ANSI[pc_colour & 15];
    case ColourDepth::FULL:
      return FULL_PALETTE_ENTRIES[static_cast<std::size_t>(pc_colour & 15)];
  }
  return -1;
}

CellStyle cell_style(std::uint8_t attribute, ColourDepth depth) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  CellStyle style;
  style.blink = (attribute & 0x80) != 0;
  if (depth == ColourDepth::NONE) {
    // Without colour, a coloured ground shows as reverse video and bright
    // text as bold; text in its ground's colour stays unseen, as in colour.
    style.reverse = background != 0;
    style.bold = foreground >= 8;
    style.hidden = foreground == background;
    return style;
  }
  style.foreground = curses_colour(foreground, depth);
  style.background = curses_colour(background, depth);
  style.bold = depth == ColourDepth::EIGHT && foreground >= 8;
  return style;
}

CellStyle border_style(int border, ColourDepth depth) {
  CellStyle style;
  if (depth == ColourDepth::NONE) {
    style.reverse = border != 0;
    return style;
  }
  style.background = curses_colour(border, depth);
  style.foreground = style.background;
  return style;
}

}  // namespace terminal
