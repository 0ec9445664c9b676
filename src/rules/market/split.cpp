/*
 * Carries out a stock split on the state alone, showing nothing.
 */
#include "rules/market/split.hpp"

#include <algorithm>

#include "console/numbers.hpp"

namespace market {

// The halved price loses its fraction: 3125 becomes 1562, while 10 shares become 20.
void split_stock(game::GameState& state, int company) {
  // Halved before the holdings double.
  state.companies[company].share_price =
      console::floor_of(0.5f * state.companies[company].share_price);
  const int players = std::min(state.player_count, game::MAX_PLAYERS);
  for (int p = 1; p <= players; ++p) {
    state.holdings[company][p] = 2.0f * state.holdings[company][p];
  }
}

}  // namespace market
