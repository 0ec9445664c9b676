/*
 * Checks how PC colour numbers and attribute bytes become terminal colours and styles at each
 * colour depth: the full palette, sixteen colours, eight, and none. The palette tests compare RGB
 * values, and the later ones use tables of expected numbers and styles. Expected full-palette
 * numbers in the style tests come from curses_colour itself, so those tests check how a byte is
 * taken apart, not which entry is chosen.
 */
#include "terminal/colours.hpp"

#include <gtest/gtest.h>

#include <set>

namespace {

using terminal::CellStyle;
using terminal::ColourDepth;

TEST(Colours, FullPaletteEntriesLookLikeThePcColours) {
  // A set drops duplicates, so it reaches 16 entries only if no two colours share one.
  std::set<int> entries;
  for (int colour = 0; colour < 16; ++colour) {
    const int entry = terminal::curses_colour(colour, ColourDepth::FULL);
    // Entries 0-15 are restyled by many terminal themes.
    EXPECT_GE(entry, 16) << "colour " << colour;
    const auto shown = terminal::palette_rgb(entry);
    const auto wanted = terminal::pc_rgb(colour);
    // The tolerance is inclusive and brown uses all of it: entry 130 is AF 5F 00 against AA 55 00,
    // which is 5, 10 and 0 apart.
    EXPECT_NEAR(shown.red, wanted.red, 10) << "colour " << colour;
    EXPECT_NEAR(shown.green, wanted.green, 10) << "colour " << colour;
    EXPECT_NEAR(shown.blue, wanted.blue, 10) << "colour " << colour;
    entries.insert(entry);
  }
  EXPECT_EQ(entries.size(), 16u) << "two PC colours look alike";
}

TEST(Colours, BrownIsBrownNotOlive) {
  const auto brown =
      terminal::palette_rgb(terminal::curses_colour(6, ColourDepth::FULL));
  // Olive would have red and green about equal. Entry 130 has 175, 95 and 0, so both gaps exceed
  // 50.
  EXPECT_GT(brown.red, brown.green + 50);
  EXPECT_GT(brown.green, brown.blue + 50);
  // The extra parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(terminal::pc_rgb(6), (terminal::Rgb{0xAA, 0x55, 0x00}));
}

// Entries 16 to 231 form a 6x6x6 cube: 130 - 16 = 114 = 3 * 36 + 1 * 6 + 0, and levels 3, 1, 0 are
// 175, 95, 0. From 232 on, greys rise by 10 from 8, so 255 gives 8 + 23 * 10 = 238.
TEST(Colours, PaletteFormula) {
  EXPECT_EQ(terminal::palette_rgb(16), (terminal::Rgb{0, 0, 0}));
  EXPECT_EQ(terminal::palette_rgb(130), (terminal::Rgb{0xAF, 0x5F, 0x00}));
  EXPECT_EQ(terminal::palette_rgb(231), (terminal::Rgb{255, 255, 255}));
  EXPECT_EQ(terminal::palette_rgb(232), (terminal::Rgb{8, 8, 8}));
  EXPECT_EQ(terminal::palette_rgb(255), (terminal::Rgb{238, 238, 238}));
}

TEST(Colours, AnsiNumbersPutRedBeforeBlue) {
  // curses numbers: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
  // 6 cyan, 7 white; 8-15 their bright forms.
  struct Case {
    int pc;
    int sixteen;
    int eight;
  };
  // Red and blue swap bits 0 and 2, so 3 becomes 6. With eight colours the bright bit is lost: 9
  // gives 12 among sixteen but 4 among eight, the same as 1.
  const Case cases[] = {{0, 0, 0},  {1, 4, 4},   {2, 2, 2},   {3, 6, 6},
                        {4, 1, 1},  {5, 5, 5},   {6, 3, 3},   {7, 7, 7},
                        {8, 8, 0},  {9, 12, 4},  {10, 10, 2}, {11, 14, 6},
                        {12, 9, 1}, {13, 13, 5}, {14, 11, 3}, {15, 15, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(terminal::curses_colour(c.pc, ColourDepth::SIXTEEN), c.sixteen)
        << "colour " << c.pc;
    EXPECT_EQ(terminal::curses_colour(c.pc, ColourDepth::EIGHT), c.eight)
        << "colour " << c.pc;
  }
}

TEST(Colours, CellStyleFollowsTheAttributeByte) {
  const auto full = [](int pc) {
    return terminal::curses_colour(pc, ColourDepth::FULL);
  };
  struct Case {
    std::uint8_t attribute;
    ColourDepth depth;
    CellStyle style;
  };
  // The low four bits are the foreground, the next three the background, and the top bit is blink:
  // 0x94 is blinking 4 on 1. The style's flags stand in the order bold, blink, reverse, hidden,
  // and -1 is the terminal's own colour.
  const Case cases[] = {
      // 7 on 0, the game's usual text
      {0x07, ColourDepth::FULL, {full(7), full(0)}},
      // the map: 7 on 1; its header 4 on 6
      {0x17, ColourDepth::FULL, {full(7), full(1)}},
      {0x64, ColourDepth::FULL, {full(4), full(6)}},
      // blinking red on blue (a candidate's marker): blink is its own
      // attribute, never a brighter background
      {0x94, ColourDepth::FULL, {full(4), full(1), false, true}},
      {0x94, ColourDepth::SIXTEEN, {1, 4, false, true}},
      // bright white on blue: bold only where bright colours are missing
      {0x1F, ColourDepth::FULL, {full(15), full(1)}},
      {0x1F, ColourDepth::SIXTEEN, {15, 4}},
      {0x1F, ColourDepth::EIGHT, {7, 4, true}},
      {0x08, ColourDepth::EIGHT, {0, 0, true}},
      // without colour: coloured grounds reversed, bright text bold, text in
      // its ground's colour unseen
      {0x07, ColourDepth::NONE, {}},
      {0x17, ColourDepth::NONE, {-1, -1, false, false, true}},
      {0x1F, ColourDepth::NONE, {-1, -1, true, false, true}},
      {0x8C, ColourDepth::NONE, {-1, -1, true, true}},
      {0x00, ColourDepth::NONE, {-1, -1, false, false, false, true}},
      {0x11, ColourDepth::NONE, {-1, -1, false, false, true, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal::cell_style(c.attribute, c.depth), c.style)
        << "attribute 0x" << std::hex << int{c.attribute} << " depth "
        << static_cast<int>(c.depth);
  }
}

// A border can take all sixteen colours, while a cell's background stops at 7 because its top bit
// means blink. Bright blue, 9, falls back to plain blue, 4, with eight colours.
TEST(Colours, BorderUsesItsOwnColourIncludingBrightOnes) {
  const auto full = terminal::border_style(9, ColourDepth::FULL);
  EXPECT_EQ(full.background, terminal::curses_colour(9, ColourDepth::FULL));
  EXPECT_EQ(terminal::border_style(9, ColourDepth::SIXTEEN).background, 12);
  EXPECT_EQ(terminal::border_style(9, ColourDepth::EIGHT).background, 4);
  EXPECT_EQ(terminal::border_style(0, ColourDepth::EIGHT).background, 0);
  // Without colour a black border stays unreversed, just as black cell backgrounds do.
  EXPECT_FALSE(terminal::border_style(0, ColourDepth::NONE).reverse);
}

}  // namespace
