// The real program with its clock fixed at 12:34:56: the seed is 34 x 56, so
// the galaxy, the first player and the five offered squares are known. They
// were worked out from the generator's formula by hand, not by the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/game_session.hpp"
#include "e2e/tmux_driver.hpp"

namespace {

using e2e::GameSession;

TEST(FirstTurn, AFixedClockShowsTheKnownGalaxyAndOffer) {
  if (!e2e::tmux_available()) {
    GTEST_SKIP() << "tmux is not installed: the end-to-end tests need it";
  }
  if (!e2e::faketime_available()) {
    GTEST_SKIP()
        << "libfaketime is not installed: the test needs a fixed clock";
  }
  GameSession game;
  game.start_two_player_game("ANN", "BOB");
  const e2e::PaneScreen& screen = game.last();

  // '*' a star, '.' empty space, 'o' one of the five offered squares, drawn
  // in the order 7H, 2L, 4I, 9D, 5A.
  const std::vector<std::string> expected = {
      "......*.**..",  //
      ".*.*...*..*o",  //
      ".......*....",  //
      "...*....o..*",  //
      "o...........",  //
      "**..........",  //
      ".......o....",  //
      "....*..*....",  //
      "...o.*..*...",  //
  };

  EXPECT_EQ(screen.row_text(1), "         MAP OF THE GALAXY  Move 0      ");
  EXPECT_EQ(screen.row_text(2), "    A  B  C  D  E  F  G  H  I  J  K  L  ");
  for (int r = 1; r <= 9; ++r) {
    for (int c = 1; c <= 12; ++c) {
      const e2e::PaneCell& cell = screen.at(2 * r + 1, 5 + 3 * (c - 1));
      const char want = expected[r - 1][c - 1];
      const std::string glyph = want == '*' ? "☼" : want == 'o' ? "*" : "∙";
      EXPECT_EQ(cell.glyph, glyph) << "square " << r << "," << c;
      // The offered squares blink red on blue; the rest is white on blue.
      EXPECT_EQ(cell.blink, want == 'o') << "square " << r << "," << c;
      EXPECT_EQ(e2e::pc_foreground(cell), want == 'o' ? 4 : 7)
          << "square " << r << "," << c;
      EXPECT_EQ(e2e::pc_colour(cell.background), 1)
          << "square " << r << "," << c;
    }
  }
  // k = round(100 x 0.6889782) = 69 is odd: the second player begins.
  EXPECT_EQ(screen.row_trimmed(21), "");
  EXPECT_EQ(screen.row_trimmed(22), "BOB M=MAP, S=STK, T=TOT");
  EXPECT_EQ(screen.row_trimmed(23), "WHAT IS YOUR MOVE?");
  EXPECT_EQ(screen.cursor_row, 23);
  EXPECT_EQ(screen.cursor_column, 20);
}

}  // namespace
