#include "rules/strategy/lookahead.hpp"

#include "rules/moves/placement.hpp"

namespace strategy {

game::GameState after_placement(const game::GameState& state,
                                game::Square square) {
  game::GameState after = state;
  moves::apply_move(after, square);
  return after;
}

float net_worth(const game::GameState& state, int player) {
  float stock_value = 0.0f;
  for (int c = 1; c <= game::COMPANIES; ++c) {
    stock_value = state.holdings[c][player] * state.companies[c].share_price +
                  stock_value;
  }
  return state.players[player].cash + stock_value;
}

std::string square_text(game::Square square) {
  std::string text = std::to_string(square.row);
  text.push_back(static_cast<char>('A' + square.column - 1));
  return text;
}

std::string amount_text(long shares) {
  return shares == 0 ? std::string() : std::to_string(shares);
}

}  // namespace strategy
