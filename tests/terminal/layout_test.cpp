/*
 * Checks the arithmetic that places a game screen of 25 rows in a terminal, with and without a
 * panel for other text. The tables give terminal sizes in lines and columns and expect offsets
 * counted from 0, while the screen's own cells and cursor count from 1. A terminal of 24 lines
 * still fits by giving up the screen's last row, so another test settles when that row holds
 * something to see. The remaining test covers the message for terminals that are too small.
 */
#include "terminal/layout.hpp"

#include <gtest/gtest.h>

namespace {

// Spare space is halved and rounded down: 27 lines leave 2 over, so top is 1, and 44 columns leave
// 4, so left is 2.
TEST(PlaceScreen, ExactLargerAndSmallerTerminals) {
  struct Case {
    int lines;
    int columns;
    int width;
    terminal::Placement placement;
  };
  const Case cases[] = {
      {25, 40, 40, {true, 0, 0}},  // fills it from the top-left cell
      {26, 41, 40, {true, 0, 0}},  // one spare line or column: no shift
      {27, 44, 40, {true, 1, 2}},  // centred
      {50, 120, 40, {true, 12, 40}},
      // a line short: rows 1 to 24, centred across
      {24, 40, 40, {true, 0, 0, 24}},
      {24, 80, 40, {true, 0, 20, 24}},
      {23, 80, 40, {}},  // two lines short
      {25, 39, 40, {}},  // a column short
      {24, 39, 40, {}},
      {25, 60, 80, {}},  // an 80-column screen needs 80
      {25, 80, 80, {true, 0, 0}},
  };
  for (const auto& c : cases) {
    const auto placement = terminal::place_screen(c.lines, c.columns, c.width);
    EXPECT_EQ(placement.fits, c.placement.fits)
        << c.lines << " x " << c.columns;
    EXPECT_EQ(placement.top, c.placement.top) << c.lines << " x " << c.columns;
    EXPECT_EQ(placement.left, c.placement.left)
        << c.lines << " x " << c.columns;
    // The row count is compared only for a screen that fits; the refused cases leave it open.
    if (placement.fits) {
      EXPECT_EQ(placement.rows, c.placement.rows)
          << c.lines << " x " << c.columns;
    }
  }
}

// The high half of the attribute decides for a blank: 0x17 has ground 1 and counts as use, while
// 0x86 has only the blink bit there, over ground 0.
TEST(LastRowInUse, OnlyBlanksOnTheBlackGroundLeaveItFree) {
  struct Case {
    const char* what;
    std::uint8_t code;
    std::uint8_t attr;
    console::CursorState cursor;
    bool in_use;
  };
  const Case cases[] = {
      {"blank", ' ', 0x07, {}, false},
      // blanks in the colours the game leaves there
      {"blinking brown ink", ' ', 0x86, {}, false},
      {"red ink", ' ', 0x04, {}, false},
      {"empty cell", 0, 0x07, {}, false},
      {"hard space", 255, 0x07, {}, false},
      {"a letter", 'A', 0x07, {}, true},
      {"a glyph", 3, 0x04, {}, true},
      {"a blue ground", ' ', 0x17, {}, true},
      {"the cursor there", ' ', 0x07, {25, 1, true, 6, 7}, true},
      {"the cursor hidden there", ' ', 0x07, {25, 1, false, 6, 7}, false},
      {"the cursor above", ' ', 0x07, {24, 40, true, 6, 7}, false},
  };
  for (const Case& c : cases) {
    console::Screen screen;
    screen.at(24, 1) = {'X', 0x17};  // the row above counts for nothing
    // Column 40 is the last of the row, so a scan that stopped early would miss it.
    screen.at(25, 40) = {c.code, c.attr};
    EXPECT_EQ(terminal::last_row_in_use(screen, c.cursor), c.in_use) << c.what;
  }
}

TEST(TooSmallMessage, AsksForTheSizeAndFitsTheWidth) {
  for (const int columns : {80, 39, 20, 12, 5, 1}) {
    const auto lines = terminal::too_small_message(columns, 40, 24);
    ASSERT_FALSE(lines.empty());
    std::string joined;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(columns));
      EXPECT_FALSE(line.empty());
      joined += line;
    }
    // "40 x 24" takes 7 characters, so at 5 columns or 1 it has to be split and cannot be found in
    // one line.
    if (columns >= 8) {
      bool found = false;
      for (const auto& line : lines) {
        found = found || line.find("40 x 24") != std::string::npos;
      }
      EXPECT_TRUE(found) << "at " << columns << " columns";
    }
    // The lines are joined with nothing between them, so "least" must survive even at 1 column,
    // one letter to a line.
    EXPECT_NE(joined.find("least"), std::string::npos);
  }
}

}  // namespace

TEST(PlaceWithPanel, BesideWhereWideBelowWhereTallElseNone) {
  struct Case {
    int lines;
    int columns;
    int width;
    terminal::Placement screen;
    terminal::PanelArea panel;
  };
  const Case cases[] = {
      // the usual 80 x 24: the game at the left, 39 columns beside it
      {24, 80, 40, {true, 0, 0, 24}, {0, 41, 24, 39}},
      {50, 120, 40, {true, 12, 0, 25}, {0, 41, 50, 79}},
      {25, 65, 40, {true, 0, 0, 25}, {0, 41, 25, 24}},
      // too narrow beside: below, from the line after the screen's gap
      {25, 64, 40, {true, 0, 12, 25}, {}},
      {30, 64, 40, {true, 0, 12, 25}, {26, 0, 4, 64}},
      {40, 40, 40, {true, 0, 0, 25}, {26, 0, 14, 40}},
      // exactly the screen: no panel, as without one
      {25, 40, 40, {true, 0, 0, 25}, {}},
      {24, 40, 40, {true, 0, 0, 24}, {}},
      {30, 90, 80, {true, 0, 5, 25}, {26, 0, 4, 90}},
      {23, 80, 40, {}, {}},  // too small for the game: nothing
  };
  for (const auto& c : cases) {
    const auto placed = terminal::place_with_panel(c.lines, c.columns, c.width);
    const auto where = std::to_string(c.lines) + " x " +
                       std::to_string(c.columns) + ", width " +
                       std::to_string(c.width);
    EXPECT_EQ(placed.screen.fits, c.screen.fits) << where;
    EXPECT_EQ(placed.screen.top, c.screen.top) << where;
    EXPECT_EQ(placed.screen.left, c.screen.left) << where;
    // Unlike the test without a panel, this one also fixes the rows of a screen that does not fit,
    // at 25.
    EXPECT_EQ(placed.screen.rows, c.screen.fits ? c.screen.rows : 25) << where;
    EXPECT_EQ(placed.panel.top, c.panel.top) << where;
    EXPECT_EQ(placed.panel.left, c.panel.left) << where;
    EXPECT_EQ(placed.panel.lines, c.panel.lines) << where;
    EXPECT_EQ(placed.panel.columns, c.panel.columns) << where;
  }
}
