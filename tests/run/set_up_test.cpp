/*
 * Exercises the opening of a game, from seeding and the player count through the title to names,
 * galaxy and first player. Each test lays out its keystrokes, clock or seed beforehand, runs one
 * step, and reads back the screen, the cursor and the game state. A fixed clock or seed makes the
 * random results exact values. The galaxy and the first player draw from the same generator, so an
 * extra draw or another order of draws changes what set-up is expected to give. Pauses are checked
 * through the time the platform counts as slept.
 */
#include "run/set_up.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/pause.hpp"
#include "support/galaxy.hpp"
#include "support/harness.hpp"

namespace {

using Rows = std::vector<std::string>;

// The seconds are rounded by the hundredths before the product is taken: 59:59.49 stays 59 * 59 =
// 3481, while 30:59.50 becomes 31:00 and gives 31 * 0 = 0. The hour plays no part.
TEST(StartRun, SeedsTheGeneratorFromMinutesTimesSeconds) {
  struct Case {
    console::TimeOfDay time;
    int n;
  };
  const Case cases[] = {
      {{12, 34, 56, 20}, 34 * 56},
      {{8, 2, 10, 0}, 20},  // 02:10 and 10:02 give the same seed
      {{8, 10, 2, 0}, 20},
      {{0, 59, 59, 49}, 3481},
      {{12, 30, 59, 50}, 0},  // the clock reads 12:31:00
      {{7, 0, 45, 0}, 0},
  };
  // The clock has to be set before start_run reads it, and the scripted "2" answers the player
  // count so that the call can return. For 34 * 56 = 1904 the expected state is 1904 * 256 + 5 =
  // 487429.
  for (const Case& c : cases) {
    test::Harness h("2\r");
    h.platform.set_time(c.time);
    run::start_run(h.game);
    // Seeding keeps the low byte of the starting state 5.
    EXPECT_EQ(h.game.state.rng.state(), static_cast<unsigned>(c.n * 256 + 5))
        << c.time.hours << ":" << c.time.minutes << ":" << c.time.seconds << "."
        << c.time.hundredths;
  }
}

// The refused answers cover both sides of the range, a fraction within it and an empty line. The
// cursor ends at column 26 because the question and its blank take 24 columns and the digit one
// more, on row 6 for the sixth attempt.
TEST(StartRun, AsksForThePlayerCountAgainUntilItIsTwoToFour) {
  test::Harness h("0\r1\r5\r2.5\r\r3\r");
  run::start_run(h.game);
  EXPECT_EQ(h.game.state.player_count, 3);
  // The screen as it stood while the last answer was being typed: each
  // refusal only asks again, on the next row.
  test::expect_screen(h.platform.last_screen(), h.platform.last_cursor(),
                      {.text = {"HOW MANY PLAYERS (2-4)? 0               |",
                                "HOW MANY PLAYERS (2-4)? 1               |",
                                "HOW MANY PLAYERS (2-4)? 5               |",
                                "HOW MANY PLAYERS (2-4)? 2.5             |",
                                "HOW MANY PLAYERS (2-4)?                 |",
                                "HOW MANY PLAYERS (2-4)? 3               |",
                                "                                        |*19"},
                       .attr = {"........................................|*25"},
                       .legend = {{'.', 0x07}},
                       .cursor = {{6, 26}}});
}

TEST(StartRun, TakesEachCountFromTwoToFourAtOnceAndShowsTheTitle) {
  for (int count = 2; count <= 4; ++count) {
    test::Harness h(std::to_string(count) + "\r");
    run::start_run(h.game);
    EXPECT_EQ(h.game.state.player_count, count);
    // No key may be left over: one answer and its Enter are the whole input of start_run when the
    // count is good.
    EXPECT_EQ(h.platform.keys_left(), 0u);
    EXPECT_EQ(test::row_text(h.console.screen(), 3),
              "* N * O * V * A * R * O * U * T * E *   ");
  }
}

// The earlier question is printed first to show that the title clears the screen. Each blank takes
// the colour of the character before it, which gives the pairs "bb" and "rr"; the last asterisk
// has no coloured blank after it, so 37 columns are coloured and three are not.
TEST(ShowTitle, BlinkingBlueAsterisksBetweenRedLetters) {
  test::Harness h;
  h.console.print_text("HOW MANY PLAYERS (2-4)? 2");
  run::show_title(h.game);
  h.expect({.text = {"                                        |*2",
                     "* N * O * V * A * R * O * U * T * E *   |",
                     "                                        |*22"},
            .attr = {"........................................|*2",
                     "bbrrbbrrbbrrbbrrbbrrbbrrbbrrbbrrbbrrb...|",
                     "........................................|*22"},
            // b: blinking blue on black
            .legend = {{'.', 0x07}, {'b', 0x81}, {'r', 0x04}},
            .cursor = {{4, 1}}});
  // The colours must be back to white on black, or text printed after the title would come out
  // blinking or red.
  EXPECT_EQ(h.console.foreground(), 7);
  EXPECT_EQ(h.console.background(), 0);
}

// Set-up must not rely on a fresh state, so the test dirties the map, a price, a holding and two
// players first. Any value that survived would show in the checks below.
TEST(SetUpGame, GalaxyAndFirstPlayerFromTheSeed) {
  test::GameFixture f(2, "ANN\rBOB\r");
  auto& state = f.game.state;
  // Leftovers of an earlier game.
  f.galaxy({"A+*", "BB"});
  f.company('B').share_price = 1700.0f;
  f.holdings('B', 4) = 12.0f;
  f.cash(1) = 0.0f;
  // Player 3 is not in this two-player game; the leftover here shows that the unused places are
  // cleared too.
  f.game.state.players[3].stock_value = 5000.0f;
  state.rng.seed_random(1904);

  // The returned number is the player who moves first, counted from 1.
  EXPECT_EQ(run::set_up_game(f.game), 2);

  EXPECT_EQ(f.galaxy_rows(), (Rows{"......*.**..",  //
                                   ".*.*...*..*.",  //
                                   ".......*....",  //
                                   "...*.......*",  //
                                   "............",  //
                                   "**..........",  //
                                   "............",  //
                                   "....*..*....",  //
                                   ".....*..*..."}));
  // The playing field is rows 1 to 9 and columns 1 to 12, which makes the 108 cells. The border
  // around it, corners included, has to be in place again after set-up.
  for (int row = 0; row <= 10; ++row) {
    EXPECT_EQ(state.map.at(row, 0), game::CellCode::BORDER);
    EXPECT_EQ(state.map.at(row, 13), game::CellCode::BORDER);
  }
  for (int column = 0; column <= 13; ++column) {
    EXPECT_EQ(state.map.at(0, column), game::CellCode::BORDER);
    EXPECT_EQ(state.map.at(10, column), game::CellCode::BORDER);
  }
  // 108 draws for the galaxy and one for the first player.
  EXPECT_EQ(state.rng.state(), 11559136u);

  // The companies start over; their names are constants, shown by the
  // reports and the scenarios.
  for (int c = 1; c <= 5; ++c) {
    EXPECT_EQ(state.companies[c], (game::Company{0, 100.0f})) << c;
    for (int p = 1; p <= 4; ++p) {
      EXPECT_EQ(state.holdings[c][p], 0.0f) << c << "," << p;
    }
  }
  for (int p = 1; p <= 4; ++p) {
    EXPECT_EQ(state.players[p].cash, 6000.0f) << p;
    EXPECT_EQ(state.players[p].stock_value, 0.0f) << p;
  }
  EXPECT_EQ(state.players[1].name, "ANN");
  EXPECT_EQ(state.players[2].name, "BOB");
}

// Only the name in the greeting is coloured, with the player's number as its attribute. The empty
// answer for player 2 uses up a row and brings the same question again, without a greeting.
TEST(SetUpGame, GreetsEachPlayerInTheirColourAndAnnouncesTheFirst) {
  // An empty name is asked again at once.
  test::GameFixture f(4, "ANN\r\rBOB\rCY\rDI\r");
  f.game.state.rng.seed_random(1904);
  EXPECT_EQ(run::set_up_game(f.game), 2);
  f.expect(
      {.text = {"                                        |*2",
                "PLAYER  1 WHAT IS YOUR NAME? ANN        |",
                " HI, ANN                                |",
                "PLAYER  2 WHAT IS YOUR NAME?            |",
                "PLAYER  2 WHAT IS YOUR NAME? BOB        |",
                " HI, BOB                                |",
                "PLAYER  3 WHAT IS YOUR NAME? CY         |",
                " HI, CY                                 |",
                "PLAYER  4 WHAT IS YOUR NAME? DI         |",
                " HI, DI                                 |",
                "                                        |",
                "NOW I WILL DECIDE WHO GOES FIRST...     |",
                "                                        |",
                "BOB IS THE FIRST PLAYER TO MOVE.        |",
                "                                        |*10"},
       .attr = {"........................................|*3",
                ".....111................................|",
                "........................................|*2",
                ".....222................................|",
                "........................................|",
                ".....33.................................|",
                "........................................|",
                ".....44.................................|",
                "........................................|*14"},
       .legend =
           {{'.', 0x07}, {'1', 0x01}, {'2', 0x02}, {'3', 0x03}, {'4', 0x04}},
       .cursor = {{16, 1}}});
  // The short pause came after the announcement.
  EXPECT_EQ(f.platform.slept_ms(), 2000);
}

// A nickname is swapped at the start of the name, and the cut comes afterwards: MIRTABELLE becomes
// MIRBELLE and then MIRBELL, where cutting first would give MIRBE. The swap happens once, so MIRTA
// ends as MIR and is not turned back. Lower-case names match no nickname.
TEST(ReadPlayerNames, NicknamesAndTheSevenCharacterCut) {
  struct Case {
    const char* answer;
    const char* name;
  };
  const Case cases[] = {
      {"MIRTA", "MIR"},       {"MIRTABELLE", "MIRBELL"},
      {"MIR", "MIRTA"},       {"MIRANDA", "MIRTAAN"},
      {"EDMUND", "NED"},      {"EDMUNDSON", "NEDSON"},
      {"EDMUN", "EDMUN"},     {"mirta", "mirta"},
      {"edmund", "edmund"},   {"CHRISTOPHER", "CHRISTO"},
      {"SEVENCH", "SEVENCH"}, {"EIGHTCHR", "EIGHTCH"},
      {"MI", "MI"},           {"X", "X"},
  };
  for (const Case& c : cases) {
    test::GameFixture f(1, std::string(c.answer) + "\r");
    run::read_player_names(f.game);
    EXPECT_EQ(f.game.state.players[1].name, c.name) << c.answer;
    std::string greeting = " HI, " + std::string(c.name);
    // The greeting is found from the cursor, not at a fixed row: the question takes 29 columns, so
    // the 11 letters of CHRISTOPHER fill all 40 and push the greeting one row down.
    greeting.resize(40, ' ');
    // A 40-character answer line leaves an empty row below it.
    EXPECT_EQ(test::row_text(f.console.screen(), f.console.cursor_row() - 1),
              greeting)
        << c.answer;
  }
}

// The expected players fit the remainder of the rounded value by the number of players, plus one:
// 43 with two players gives 1 + 1 = 2, and 100 with three gives 1 + 1 = 2. Rounding can reach both
// 0 and 100.
TEST(ChooseFirstPlayer, RoundsAHundredTimesTheNextRandomValue) {
  struct Case {
    int n;  // seed
    int players;
    int first;
  };
  const Case cases[] = {
      {1, 2, 2},    // 43.33 gives 43
      {2, 2, 1},    // 69.89 gives 70
      {4, 3, 3},    // 23
      {1, 4, 4},    // 43
      {7, 4, 4},    // 2.68 gives 3
      {150, 4, 1},  // 0.46 gives 0
      {278, 3, 2},  // 99.88 gives 100
  };
  for (const Case& c : cases) {
    test::GameFixture f(c.players);
    f.game.state.rng.seed_random(static_cast<std::int16_t>(c.n));
    EXPECT_EQ(run::choose_first_player(f.game), c.first) << c.n;
    std::string line =
        f.game.state.players[c.first].name + " IS THE FIRST PLAYER TO MOVE.";
    line.resize(40, ' ');
    EXPECT_EQ(test::row_text(f.console.screen(), 1), line) << c.n;
  }
}

// Forty boundaries in 2000 ms make slices of 50 ms. The handler overwrites served_at whenever it
// takes a request, so a final 50 means that F1 was served after the first slice and was not
// reported again later.
TEST(ShortPause, TwoSecondsInSlicesThatServeAGameLengthRequestAtOnce) {
  test::Harness h;
  int boundaries = 0;
  long served_at = -1;
  h.console.set_boundary_handler([&] {
    ++boundaries;
    if (h.console.take_game_length_request()) {
      served_at = h.platform.slept_ms();
    }
  });
  h.platform.add_polled_keys({console::Key::F1});
  display::short_pause(h.game);
  EXPECT_EQ(h.platform.slept_ms(), 2000);
  EXPECT_EQ(boundaries, 40);
  EXPECT_EQ(served_at, 50);
}

}  // namespace
