#include "rules/strategy/lookahead.hpp"

#include "console/console.hpp"
#include "console/headless.hpp"
#include "rules/moves/placement.hpp"
#include "state/game.hpp"

namespace strategy {

game::GameState after_placement(const game::GameState& state,
                                game::Square square) {
  console::HeadlessPlatform platform;
  console::Console con(platform);
  game::Game scratch(con);
  scratch.state = state;
  scratch.state.move_row = square.row;
  scratch.state.move_column = square.column;
  moves::place_move(scratch);
  return scratch.state;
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
