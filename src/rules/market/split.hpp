#pragma once

#include "state/state.hpp"

namespace market {

// A price this high or higher splits the stock.
constexpr float SPLIT_PRICE = 3000.0f;

// Halves the company's price and doubles its holders' shares; the caller has
// tested the price against SPLIT_PRICE.
void split_stock(game::GameState& state, int company);

}  // namespace market
