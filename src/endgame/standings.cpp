/*
 * Closes a game: totals each player's shares, prints the final table and asks whether to play
 * again. The totals are built up in the players' own records, printed, and then cleared together
 * with the cash. The return value tells the caller's loop whether to set up another game.
 */
#include "endgame/standings.hpp"

#include <string>

#include "console/line_input.hpp"
#include "market/announcement.hpp"

namespace endgame {

bool final_standings(game::Game& game) {
  game::GameState& state = game.state;
  console::Console& con = game.console;

  market::show_announcement(game);
  con.tab_to(10);
  con.print_text("THE GAME IS OVER - ");
  con.end_line();
  con.print_text("HERE ARE THE FINAL STANDINGS: ");
  con.end_line();
  con.end_line();
  con.print_text("PLAYER");
  con.tab_to(8);
  con.print_text("STOCK VALUE");
  con.tab_to(22);
  con.print_text("CASH");
  con.tab_to(30);
  con.print_text("NET WORTH");
  con.end_line();
  con.end_line();

  for (int p = 1; p <= state.player_count; ++p) {
    for (int x = 1; x <= game::COMPANIES; ++x) {
      // Adds to what the field already holds, so it must be zero on entry: 100 shares at 500 and
      // 50 at 200 give 50000, then 60000.
      state.players[p].stock_value =
          state.holdings[x][p] * state.companies[x].share_price +
          state.players[p].stock_value;
    }
  }

  // Long numbers push the later columns down a row: the tabs and the
  // line-fit rule decide, never a fixed row per player.
  for (int p = 1; p <= state.player_count; ++p) {
    game::Player& player = state.players[p];
    con.print_text(player.name);
    con.tab_to(9);
    con.print_text("$");
    con.print_number(player.stock_value);
    con.tab_to(20);
    con.print_text("$");
    con.print_number(player.cash);
    con.tab_to(30);
    con.print_text("$");
    con.print_number(player.cash + player.stock_value);
    con.end_line();
    // Cleared only after the net worth is printed; a stock value left here would be counted again
    // in the next game's totals.
    player.stock_value = 0.0f;
    player.cash = 0.0f;
  }

  const std::string answer = console::input_text(con, "ANOTHER GAME");
  // Only an upper-case Y plays again.
  return !answer.empty() && answer.front() == 'Y';
}

}  // namespace endgame
