/*
 * Whole games are played by a scripted player, and the recorded turns and final state are checked
 * afterwards. A turn runs from placement through dividends to purchase and raises move_count by
 * one; the game ends once the count has reached the current maximum or no square can be played.
 * run_game resets the count but plays on the map it is given, so a test can prepare one, while
 * play_games wraps it with set-up, standings and the question about another game.
 */
#include "run/turn.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "rules/moves/offer.hpp"
#include "support/dividend_rates.hpp"
#include "support/harness.hpp"
#include "support/scripted_player.hpp"

namespace {

TEST(RunGame, PlayersTakeTurnsAndTheRateFollowsTheFirstOne) {
  for (const test::Rotation& r : test::ROTATIONS) {
    SCOPED_TRACE(std::to_string(r.players) + " players, first " +
                 std::to_string(r.first));
    test::PlayedGame g(r.players);
    // The stale count set below is already past this maximum, so without a reset the game could
    // not last twenty turns.
    g.game.state.max_moves = 20;
    // Left over from an earlier game: the new one starts afresh.
    g.game.state.move_count = 33;
    g.game.state.market_level = 3.4395525f;
    run::run_game(g.game, r.first);

    EXPECT_EQ(g.game.state.move_count, 20);
    EXPECT_EQ(g.game.state.first_player, r.first);
    // Must stop the test on a wrong length, because the loop below indexes all twenty entries.
    ASSERT_EQ(g.player.turns.size(), 20u);
    for (int k = 0; k < 20; ++k) {
      const auto& turn = g.player.turns[k];
      EXPECT_EQ(turn.move_count, k);
      // With player 3 of 4 starting, k = 0, 1 and 2 give players 3, 4 and 1.
      EXPECT_EQ(turn.current_player, (r.first - 1 + k) % r.players + 1)
          << "move_count " << k;
      EXPECT_NEAR(turn.dividend_rate, test::rate_for_turn(k, r.players), 1e-6f)
          << "move_count " << k;
    }
  }
}

// The maximum is compared after the turn has been counted. F1 during the move at count 5 still
// lets that turn finish, so the count becomes 6: a maximum of 3, 6 or -2 ends the game there, and
// 7 allows one more turn.
TEST(RunGame, EndsWhenTheCountReachesTheMaximumAsItStandsThen) {
  const struct {
    const char* name;
    int start_maximum;
    int f1_at;  // move_count whose move is typed with an F1, or -1
    const char* new_maximum;
    int turns;
  } cases[] = {
      {"a maximum of 1 is one turn", 1, -1, "", 1},
      {"48 by default", 48, -1, "", 48},
      {"lowered below the count during move 5", 48, 5, "3", 6},
      {"lowered to the next count during move 5", 48, 5, "6", 6},
      {"two above the count allows one more turn", 48, 5, "7", 7},
      {"a negative maximum ends after this turn", 48, 5, "-2", 6},
      {"raised during move 5", 10, 5, "12", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::PlayedGame g(3);
    g.game.state.max_moves = static_cast<std::int16_t>(c.start_maximum);
    if (c.f1_at >= 0) {
      g.player.maxima = {c.new_maximum};
    }
    // F1 goes ahead of the square, so the new maximum is in force before the move is complete.
    // Counts start at 0, so an f1_at of -1 never matches.
    g.player.move = [&c](const game::GameState& s) {
      const std::string square = test::ScriptedPlayer::first_candidate(s);
      return s.move_count == c.f1_at ? "<F1>" + square : square;
    };
    run::run_game(g.game, 2);

    EXPECT_EQ(g.game.state.move_count, c.turns);
    ASSERT_EQ(g.player.turns.size(), static_cast<std::size_t>(c.turns));
    EXPECT_EQ(g.player.turns.back().move_count, c.turns - 1);
  }
}

TEST(RunGame, DividendsFollowThePlacementAndPrecedeThePurchase) {
  // One free square, surrounded by stars: the first move founds company A
  // at 100 + 4 x 500, and after it the galaxy is full.
  test::PlayedGame g(2);
  g.fill(game::CellCode::STAR);
  g.game.state.map.at(5, 6) = game::CellCode::EMPTY_SPACE;
  // Buying one share makes the order visible in the cash. Had the purchase come first, six shares
  // would have paid floor(0.1776471 x 12600) = 2238 instead of 1865.
  g.player.purchase = [](const game::GameState&) { return "1"; };
  run::run_game(g.game, 1);

  ASSERT_EQ(g.player.turns.size(), 1u);
  EXPECT_EQ(g.game.state.move_count, 1);
  EXPECT_EQ(g.game.state.companies[1].share_price, 2100.0f);
  EXPECT_EQ(g.game.state.holdings[1][1], 6.0f);
  // The founder's five shares pay floor(0.1776471 x 10500) = 1865 in the
  // same turn; the share bought afterwards pays nothing yet.
  EXPECT_EQ(g.game.state.players[1].cash, 6000.0f + 1865.0f - 2100.0f);
  EXPECT_EQ(g.game.state.players[2].cash, 6000.0f);
}

TEST(RunGame, AFullGalaxyEndsTheGameBeforeTheMaximum) {
  test::PlayedGame g(2);
  // The 9 by 12 map has only 108 squares, so this maximum cannot be what ends the game.
  g.game.state.max_moves = 500;
  run::run_game(g.game, 1);

  const game::GameState& s = g.game.state;
  EXPECT_LT(s.move_count, 500);
  EXPECT_EQ(g.player.turns.size(), static_cast<std::size_t>(s.move_count));
  for (int r = 1; r <= game::MAP_ROWS; ++r) {
    for (int c = 1; c <= game::MAP_COLUMNS; ++c) {
      // Tests whether a square may be played, not whether it is occupied, so empty squares that no
      // move may use would also count as the end.
      EXPECT_FALSE(moves::is_acceptable(s, r, c, 1)) << r << "," << c;
    }
  }
}

TEST(PlayGames, AnotherGameKeepsThePlayersTheMaximumAndTheRandomSequence) {
  test::PlayedGame g(2);
  // Shortened to one turn with F1 in the first game; the second game keeps
  // that maximum.
  g.player.maxima = {"1"};
  g.player.another_game = {"YES", "NO"};
  g.player.move = [](const game::GameState& s) {
    const std::string square = test::ScriptedPlayer::first_candidate(s);
    // Only the first game still sees 48, so F1 is typed once and the single scripted maximum is
    // enough.
    return s.max_moves == 48 ? "<F1>" + square : square;
  };
  run::play_games(g.game);

  EXPECT_EQ(g.player.standings, 2);
  // Two players in two games: the names are asked for again, though the player count is not.
  EXPECT_EQ(g.player.names_given, 4);
  EXPECT_EQ(g.game.state.player_count, 2);
  EXPECT_EQ(g.game.state.max_moves, 1);
  ASSERT_EQ(g.player.turns.size(), 2u);
  EXPECT_EQ(g.player.turns[0].game, 0);
  EXPECT_EQ(g.player.turns[1].game, 1);
  EXPECT_EQ(g.player.turns[1].move_count, 0);
  // The second galaxy is drawn from where the sequence stood.
  EXPECT_NE(g.player.turns[0].map, g.player.turns[1].map);
}

TEST(PlayGames, AnythingButAnUpperCaseYEndsTheProgram) {
  for (const char* answer : {"NO", "y", ""}) {
    SCOPED_TRACE(std::string("answer \"") + answer + "\"");
    test::PlayedGame g(2);
    // One turn per game makes the number of recorded turns equal to the number of games played.
    g.game.state.max_moves = 1;
    g.player.another_game = {answer};
    run::play_games(g.game);
    EXPECT_EQ(g.player.standings, 1);
    EXPECT_EQ(g.player.turns.size(), 1u);
  }
}

}  // namespace
