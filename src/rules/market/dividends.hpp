#pragma once

#include "state/game.hpp"

namespace market {

// The rate falls over the first seventeen turns as the market fills.
void update_dividend_rate(game::GameState& state);
void update_dividend_rate(game::Game& game);
// Pays the current player alone, on everything held.
void pay_dividends(game::GameState& state);
void pay_dividends(game::Game& game);

}  // namespace market
