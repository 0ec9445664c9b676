/*
 * Tries a placement on a copy, totals a player's worth, and writes answers as prompt text.
 */
#include "rules/strategy/lookahead.hpp"

#include "rules/moves/placement.hpp"
#include "state/worth.hpp"

namespace strategy {

game::GameState after_placement(const game::GameState& state,
                                game::Square square) {
  game::GameState after = state;
  moves::apply_move(after, square);
  return after;
}

float net_worth(const game::GameState& state, int player) {
  return state.players[player].cash + game::stock_value(state, player);
}

std::string square_text(game::Square square) {
  std::string text = std::to_string(square.row);
  // Columns count from 1: column 3 gives 'A' + 3 - 1, which is 'C'.
  text.push_back(static_cast<char>('A' + square.column - 1));
  return text;
}

std::string amount_text(long shares) {
  // A negative count keeps its minus sign: -5 gives "-5".
  return shares == 0 ? std::string() : std::to_string(shares);
}

}  // namespace strategy
