#include "rules/market/split.hpp"

#include <algorithm>

#include "console/numbers.hpp"
#include "display/announcement.hpp"

namespace market {

void split_stock(game::Game& game, int company) {
  game::GameState& state = game.state;
  console::Console& con = game.console;
  display::show_announcement(game);
  con.print_text("THE STOCK OF ");
  con.print_text(state.companies[company].name);
  con.print_text(" HAS SPLIT 2 FOR 1!");
  con.end_line();
  // Halved before the holdings double; the callers have tested the price.
  state.companies[company].share_price =
      console::floor_of(0.5f * state.companies[company].share_price);
  for (int i = 0; i < 5; ++i) {
    con.end_line();
  }
  const int players = std::min(state.player_count, game::MAX_PLAYERS);
  for (int p = 1; p <= players; ++p) {
    state.holdings[company][p] = 2.0f * state.holdings[company][p];
  }
}

}  // namespace market
