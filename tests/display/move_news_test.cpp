/*
 * Passes hand-built move outcomes to display::show_move_outcome and checks the announcements on
 * the screen, with no move actually played. The helper merged builds the outcome of a merger,
 * optionally with a split; the other outcomes are written in place. Besides text, colours and
 * cursor, the tests watch the fixture's platform for the time slept and for the last screen it was
 * given, which tells what was visible during a pause.
 */
#include "display/move_news.hpp"

#include <gtest/gtest.h>

#include "support/galaxy.hpp"

namespace {

// B merged into A, with one exchange for each of the first players.
game::MoveOutcome merged(std::initializer_list<game::Exchange> exchanges,
                         bool split = false) {
  game::MoveOutcome outcome{.kind = game::MoveKind::MERGED, .company = 1};
  game::Merger& merger = outcome.mergers[0];
  // This replaces the whole Merger, exchanges included, so it has to come before the loop that
  // fills them in.
  merger = {.absorbed = 2, .survivor = 1, .split = split};
  int p = 1;
  // Players count from 1, so the first exchange goes to entry 1. Players beyond the end of the
  // list keep an empty exchange.
  for (const game::Exchange& exchange : exchanges) {
    merger.exchanges[p++] = exchange;
  }
  outcome.merger_count = 1;
  return outcome;
}

TEST(MoveOutcomeScreen, AMergerWithLongNamesAndFourPlayers) {
  test::GameFixture f(4);
  f.game.state.players[3].name = "CHRISTO";  // the longest name there is
  f.game.state.players[4].name = "DEE";
  // The four numbers of an exchange appear in order under OLD, NEW, HOLDINGS and BONUS.
  display::show_move_outcome(
      f.game,
      merged(
          {{5, 3, 5, 1904}, {15, 8, 8, 5714}, {0, 0, 10, 0}, {1, 1, 1, 380}}));
  // The line ending in "TRANSACTIONS :" fills all 40 columns, so the blank written after it falls
  // on row 8, the lone g there. A number also has a blank after it in its row's colour: ANN's row
  // ends with 1904 in column 33 but is brown up to column 34.
  f.expect({.text = {"                                        |",
                     "        SPECIAL ANNOUNCEMENT!!          |",
                     "                                        |",
                     "BETELGEUSE CO, LTD                      |",
                     " HAS JUST BEEN MERGED INTO              |",
                     "ALTAIR STARWAYS CO!                     |",
                     "PLEASE NOTE THE FOLLOWING TRANSACTIONS :|",
                     "                                        |*2",
                     "OLD STOCK BETELGEUSE CO, LTD            |",
                     " NEW STOCK ALTAIR STARWAYS CO           |",
                     "                                        |",
                     "PLAYER   OLD  NEW  HOLDINGS  BONUS      |",
                     "ANN       5    3    5      $ 1904       |",
                     "BOB       15   8    8      $ 5714       |",
                     "CHRISTO   0    0    10     $ 0          |",
                     "DEE       1    1    1      $ 380        |",
                     "                                        |*8"},
            .attr = {"........................................|*3",
                     "RRRRRRRRRRRRRRRRRR......................|",
                     "ggggggggggggggggggggggggggg.............|",
                     "RRRRRRRRRRRRRRRRRRR.....................|",
                     "gggggggggggggggggggggggggggggggggggggggg|",
                     "g.......................................|",
                     "........................................|",
                     "uuuuuuuuuuUUUUUUUUUUUUUUUUUU............|",
                     "uuuuuuuuuuuUUUUUUUUUUUUUUUUUU...........|",
                     "........................................|",
                     "mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm......|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb......|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb......|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.........|",
                     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.......|",
                     "........................................|*8"},
            .legend = {{'.', 0x86},   // cleared, and the blinking headline
                       {'R', 0x74},   // red on white
                       {'g', 0x02},   // green
                       {'u', 0x01},   // blue
                       {'U', 0x71},   // blue on white
                       {'m', 0x05},   // magenta
                       {'b', 0x06}},  // brown
            .cursor = {{20, 1}}});
  // Without a split no second screen follows, so there is nothing to pause for.
  EXPECT_EQ(f.platform.slept_ms(), 0);
}

TEST(MoveOutcomeScreen, AMergersSplitComesAfterAPauseOnTheTransactions) {
  struct Case {
    bool split;
    const char* row4;
    int cursor_row;  // where the two closing empty lines leave it
  };
  // With two players the table ends on row 15, the cursor goes to row 16, and two empty lines take
  // it to 18. A split alone ends on row 11, as the next test shows, and the same two lines make
  // that 13.
  const Case cases[] = {
      {false, "BETELGEUSE CO, LTD                      |", 18},
      {true, "THE STOCK OF ALTAIR STARWAYS CO         |", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.split);
    test::GameFixture f;
    // BOB's empty exchange still gets a table row, which is why the cursor ends on row 18 in the
    // case without a split.
    display::show_move_outcome(f.game, merged({{3, 2, 6, 0}, {}}, c.split));
    // The split's screen replaces the merger's.
    f.expect({.text = {"                                        |*3", c.row4,
                       "                                        |*21"},
              .attr = {},
              .legend = {},
              .cursor = {{c.cursor_row, 1}},
              .first_row = 4,
              .last_row = 4});
    // The pause comes before the split, so the merger table is what stays
    // on the screen meanwhile.
    if (c.split) {
      // Only the presence of a pause is checked, not its length. The finished screen has the split
      // on row 4 while last_screen still has the absorbed company there, which proves the order of
      // the two.
      EXPECT_GT(f.platform.slept_ms(), 0);
      EXPECT_EQ(test::row_text(f.platform.last_screen(), 4, 1, 18),
                "BETELGEUSE CO, LTD");
      EXPECT_EQ(test::row_text(f.platform.last_screen(), 14, 1, 28),
                "ANN       3    2    6      $");
    } else {
      EXPECT_EQ(f.platform.slept_ms(), 0);
    }
  }
}

TEST(MoveOutcomeScreen, ASplitWrapsTheSecondHalfAndKeepsTheNamesTrailingBlank) {
  struct Case {
    int company;
    const char* row4;
  };
  // One attribute picture serves both cases: "THE STOCK OF " is 13 cells and each name 18, the
  // second only with its trailing blank, which makes 31 red cells.
  const Case cases[] = {
      {1, "THE STOCK OF ALTAIR STARWAYS CO         |"},
      // the blank after SHIPPERS is written in red, unlike the cleared cells
      {4, "THE STOCK OF DENEBOLA SHIPPERS          |"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.company);
    test::GameFixture f;
    // A split can also come from plain growth. There is no merger in this outcome, so the
    // announcement is the only screen.
    display::show_move_outcome(f.game, {.kind = game::MoveKind::GREW,
                                        .company = c.company,
                                        .squares = 1,
                                        .split = true});
    // The first half takes 31 cells and the second 19, together more than the 40 of a row, so the
    // second half moves to row 5 as a whole and keeps its leading blank.
    f.expect({.text = {"                                        |",
                       "        SPECIAL ANNOUNCEMENT!!          |",
                       "                                        |", c.row4,
                       " HAS SPLIT 2 FOR 1!                     |",
                       "                                        |*20"},
              .attr = {"........................................|*3",
                       "rrrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.........|",
                       "rrrrrrrrrrrrrrrrrrr.....................|",
                       "........................................|*20"},
              .legend = {{'.', 0x86}, {'r', 0x04}},
              .cursor = {{11, 1}}});
  }
}

TEST(MoveOutcomeScreen, AnOutpostOrAPlainGrowthShowsNothing) {
  // GREW is silent here only because split is not set; the test above has the same kind with a
  // split and expects an announcement.
  for (const game::MoveKind kind :
       {game::MoveKind::OUTPOST, game::MoveKind::GREW}) {
    test::GameFixture f;
    // A copy taken before the call, so the comparison covers the whole screen and not just the
    // rows an announcement would use.
    const console::Screen blank = f.console.screen();
    display::show_move_outcome(f.game, {.kind = kind, .company = 1});
    EXPECT_EQ(f.console.screen(), blank);
  }
}

}  // namespace
