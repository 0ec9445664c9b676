#pragma once

#include <string>

#include "state/state.hpp"

namespace strategy {

// The state after the current player places a move on `square`, as the
// game's own rules leave it.
game::GameState after_placement(const game::GameState& state,
                                game::Square square);

// Cash plus the shares at their prices, summed as the final standings sum.
float net_worth(const game::GameState& state, int player);

// The answer that names a square at the move prompt ("3C").
std::string square_text(game::Square square);

// The answer that buys (or, negative, sells) a whole number of shares;
// the empty answer for none.
std::string amount_text(long shares);

}  // namespace strategy
