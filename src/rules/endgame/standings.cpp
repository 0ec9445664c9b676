/*
 * Ends a game on the console: it announces the end, values every player's stock, prints one worth
 * row per player and asks whether to play again. The worth figures are cleared along the way, so
 * the table can be shown only once per game.
 */
#include "rules/endgame/standings.hpp"

#include <string>

#include "console/line_input.hpp"
#include "display/announcement.hpp"
#include "display/reports.hpp"
#include "state/worth.hpp"

namespace endgame {

bool final_standings(game::Game& game) {
  game::GameState& state = game.state;
  console::Console& con = game.console;

  display::show_announcement(game);
  con.tab_to(10);
  con.print_text("THE GAME IS OVER - ");
  con.end_line();
  con.print_text("HERE ARE THE FINAL STANDINGS: ");
  con.end_line();
  con.end_line();
  display::print_worth_heading(con);

  for (int p = 1; p <= state.player_count; ++p) {
    state.players[p].stock_value = game::stock_value(state, p);
  }

  for (int p = 1; p <= state.player_count; ++p) {
    game::Player& player = state.players[p];
    display::print_worth_row(con, player.name, player.stock_value, player.cash);
    // Cleared only after the row is printed, since the row reads both amounts.
    player.stock_value = 0.0f;
    player.cash = 0.0f;
  }

  const std::string answer = console::input_text(con, "ANOTHER GAME");
  // Only an upper-case Y plays again.
  return !answer.empty() && answer.front() == 'Y';
}

}  // namespace endgame
