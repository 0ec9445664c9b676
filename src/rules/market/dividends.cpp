#include "rules/market/dividends.hpp"

#include "console/numbers.hpp"

namespace market {

void update_dividend_rate(game::Game& game) {
  update_dividend_rate(game.state);
}

void pay_dividends(game::Game& game) {
  pay_dividends(game.state);
}

void update_dividend_rate(game::GameState& state) {
  if (state.move_count <= 16) {
    state.market_level =
        state.market_level + 1.0f / static_cast<float>(17 - state.move_count);
    // Early on the rate only follows the market once per round, at the
    // turn of the player who began.
    if (state.current_player == state.first_player) {
      state.dividend_rate = 0.04f * (4.5f - state.market_level);
    }
  } else {
    state.dividend_rate = 0.04f * (4.5f - state.market_level);
  }
}

void pay_dividends(game::GameState& state) {
  const int p = state.current_player;
  // The sum is kept in a local and stored once: g++ 12.2 at -O2 (its partial
  // redundancy elimination) dropped the whole call from run_game when every
  // dividend went into the player's record in the loop. Guarded by
  // RunGame.DividendsFollowThePlacementAndPrecedeThePurchase (turn_test.cpp).
  float cash = state.players[p].cash;
  for (int c = 1; c <= game::COMPANIES; ++c) {
    float d = state.companies[c].share_price * state.holdings[c][p];
    d = state.dividend_rate * d;
    // Rounded down company by company, not on the total.
    d = console::floor_of(d);
    cash = d + cash;
  }
  state.players[p].cash = cash;
}

}  // namespace market
