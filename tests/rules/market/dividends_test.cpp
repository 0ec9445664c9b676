/*
 * Checks how the dividend rate moves from turn to turn and what it pays out. The rate lives in the
 * game state: update_dividend_rate sets it from the turn and the market level, and pay_dividends
 * then uses it, so the update has to come first. The market level carries over between updates,
 * which is why the rate tests play their turns in order from move 0 on one harness.
 */
#include "rules/market/dividends.hpp"

#include <gtest/gtest.h>

#include <array>

#include "support/dividend_rates.hpp"
#include "support/harness.hpp"

namespace {

TEST(UpdateDividendRate, FollowsTheMarketOnlyAtTheFirstPlayersTurnsEarlyOn) {
  for (const test::Rotation& r : test::ROTATIONS) {
    SCOPED_TRACE(std::to_string(r.players) + " players, first " +
                 std::to_string(r.first));
    test::Harness h;
    game::GameState& s = h.game.state;
    s.player_count = r.players;
    s.first_player = r.first;
    for (int k = 0; k < 24; ++k) {
      s.move_count = k;
      // Turns go round from the first player: with 4 players and player 3 first, move 2 gives (3 -
      // 1 + 2) % 4 + 1 = 1.
      s.current_player = (r.first - 1 + k) % r.players + 1;
      market::update_dividend_rate(h.game);
      EXPECT_NEAR(s.dividend_rate, test::rate_for_turn(k, r.players), 1e-6f)
          << "move_count " << k;
    }
    // The market stops growing after the seventeenth turn.
    EXPECT_NEAR(s.market_level, 3.4395525f, 1e-6f);
  }
}

TEST(UpdateDividendRate, FourPlayersStepThroughTheRatesOfTheTable) {
  test::Harness h;
  game::GameState& s = h.game.state;
  s.player_count = 4;
  s.first_player = 1;
  const float expected[] = {0.1776f, 0.1665f, 0.1511f, 0.1258f, 0.0424f};
  for (int k = 0; k < 20; ++k) {
    s.move_count = k;
    s.current_player = k % 4 + 1;
    market::update_dividend_rate(h.game);
    // The rate holds for a round of four moves, so move 7 uses entry 1, 0.1665. From move 16 on it
    // stays at the last entry.
    EXPECT_NEAR(s.dividend_rate, expected[k < 16 ? k / 4 : 4], 5e-5f)
        << "move_count " << k;
  }
}

TEST(PayDividends, EachCompanyRoundsDownForTheCurrentPlayerOnly) {
  const struct {
    const char* name;
    std::array<float, 6> mover_holdings;  // companies 1-5
    float expected_cash;
  } cases[] = {
      // 0.1776471 x 3000 = 532.94
      {"ten shares at 300", {0, 10, 0, 0, 0, 0}, 6532.0f},
      {"rounded per company, not on the total",
       {0, 10, 10, 0, 0, 0},
       6000.0f + 532.0f + 532.0f},
      {"no shares, no dividend", {0, 0, 0, 0, 0, 0}, 6000.0f},
      {"shares sold short pay out, rounded down",
       {0, -10, 0, 0, 0, 0},
       6000.0f - 533.0f},
  };
  // Rounding goes down, not towards zero: -532.94 becomes -533. Two companies pay 532 each, 1064
  // together, where rounding the total of 1065.88 would give 1065.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Harness h;
    game::GameState& s = h.game.state;
    s.player_count = 2;
    s.first_player = 2;
    s.current_player = 2;
    s.move_count = 0;
    s.market_level = 0.0f;
    for (int x = 1; x <= game::COMPANIES; ++x) {
      s.companies[x].share_price = 300.0f;
      s.holdings[x][2] = c.mover_holdings[x];
      // The other player holds shares in every company, so a payment to anyone but the mover would
      // show in player 1's cash.
      s.holdings[x][1] = 20.0f;
    }
    s.players[1].cash = 6000.0f;
    s.players[2].cash = 6000.0f;
    market::update_dividend_rate(h.game);
    market::pay_dividends(h.game);
    EXPECT_EQ(s.players[2].cash, c.expected_cash);
    EXPECT_EQ(s.players[1].cash, 6000.0f);
  }
}

// The tests below play real turns: they need the offer, the turn screen,
// placement and the share purchase.

}  // namespace
