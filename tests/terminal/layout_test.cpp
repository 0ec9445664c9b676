#include "terminal/layout.hpp"

#include <gtest/gtest.h>

namespace {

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
      {24, 40, 40, {}},  // a line short
      {25, 39, 40, {}},  // a column short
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
  }
}

TEST(TooSmallMessage, AsksForTheSizeAndFitsTheWidth) {
  for (const int columns : {80, 39, 20, 12, 5, 1}) {
    const auto lines = terminal::too_small_message(columns, 40);
    ASSERT_FALSE(lines.empty());
    std::string joined;
    for (const auto& line : lines) {
      EXPECT_LE(line.size(), static_cast<std::size_t>(columns));
      EXPECT_FALSE(line.empty());
      joined += line;
    }
    if (columns >= 8) {
      bool found = false;
      for (const auto& line : lines) {
        found = found || line.find("40 x 25") != std::string::npos;
      }
      EXPECT_TRUE(found) << "at " << columns << " columns";
    }
    EXPECT_NE(joined.find("least"), std::string::npos);
  }
}

}  // namespace
