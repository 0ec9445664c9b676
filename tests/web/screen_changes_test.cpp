/*
 * These tests drive the change tracker with screens edited between calls and check which cells
 * each call hands back. Each take compares against what the tracker remembers from the take
 * before, so the order of edits and takes within a test is what it is testing. The packed cells
 * are unpacked first, so that a failure can be read field by field.
 */
#include "web/screen_changes.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Unpacked {
  int index;
  int attr;
  int code;
  friend bool operator==(const Unpacked&, const Unpacked&) = default;
};

// The index sits above bit 16, the attribute in bits 8-15 and the code in bits 0-7: 0x004F1F20
// gives index 79, attribute 0x1F, code 32.
std::vector<Unpacked> unpack(const std::vector<std::uint32_t>& cells) {
  std::vector<Unpacked> out;
  for (const std::uint32_t cell : cells) {
    out.push_back({static_cast<int>(cell >> 16),
                   static_cast<int>((cell >> 8) & 0xFF),
                   static_cast<int>(cell & 0xFF)});
  }
  return out;
}

TEST(ScreenChanges, FirstFrameSendsEveryCellInScreenOrder) {
  console::Screen screen;
  screen.at(25, 40) = {232, 0x9E};  // blinking yellow on blue in the corner
  web::ScreenChanges changes;
  const auto cells = unpack(changes.take(screen));
  ASSERT_EQ(cells.size(), 25u * 40u);
  EXPECT_EQ(cells.front(), (Unpacked{0, 0x07, 32}));
  EXPECT_EQ(cells[41], (Unpacked{41, 0x07, 32}));
  EXPECT_EQ(cells.back(), (Unpacked{999, 0x9E, 232}));
}

TEST(ScreenChanges, LaterFramesSendOnlyChangedCells) {
  console::Screen screen;
  web::ScreenChanges changes;
  changes.take(screen);
  EXPECT_TRUE(changes.take(screen).empty());

  screen.at(3, 1).code = 'A';    // the glyph alone
  screen.at(2, 40).attr = 0x1F;  // the colours alone
  // Writes a cell with its own value, which must not count as a change.
  screen.at(9, 9) = screen.at(9, 9);
  // An index is (row - 1) * width + column - 1, so row 2 column 40 is 79 and row 3 column 1 is 80.
  // The answer comes in screen order, not in the order of the edits.
  EXPECT_EQ(unpack(changes.take(screen)),
            (std::vector<Unpacked>{{79, 0x1F, 32}, {80, 0x07, 'A'}}));
  EXPECT_TRUE(changes.take(screen).empty());
}

TEST(ScreenChanges, NewWidthSendsTheWholeScreenAtItsIndexes) {
  console::Screen screen;
  web::ScreenChanges changes;
  changes.take(screen);
  screen.width = 80;
  screen.at(2, 1).code = 'X';
  const auto cells = unpack(changes.take(screen));
  ASSERT_EQ(cells.size(), 25u * 80u);
  // Row 2 column 1 was index 40 at the old width and is 80 now.
  EXPECT_EQ(cells[80], (Unpacked{80, 0x07, 'X'}));
  EXPECT_EQ(cells.back().index, 1999);
}

}  // namespace
