#pragma once

#include "state/state.hpp"

namespace game {

// A player's shares, each company's at price_of(company), added to `start`
// one company after another in company order: every report of a worth sums
// in this order, so that they all agree to the last bit.
template <typename Number, typename PriceOf>
Number shares_worth(const GameState& state,
                    int player,
                    Number start,
                    PriceOf price_of) {
  Number worth = start;
  for (int c = 1; c <= COMPANIES; ++c) {
    worth =
        worth + static_cast<Number>(state.holdings[c][player]) * price_of(c);
  }
  return worth;
}

// A player's shares at their prices.
inline float stock_value(const GameState& state, int player) {
  return shares_worth(state, player, 0.0f, [&state](int c) {
    return state.companies[c].share_price;
  });
}

}  // namespace game
