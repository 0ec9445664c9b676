/*
 * Draws two money tables on a cleared screen: the current player's shares company by company, and
 * the worth of all players. Both read the game state without changing it. The worth table is built
 * from a heading and a row function that take just a console and plain values, so they can be
 * called without a Game.
 */
#include "display/reports.hpp"

#include "state/worth.hpp"

namespace display {

void holdings_report(game::Game& game) {
  const auto& state = game.state;
  auto& con = game.console;
  con.clear_screen();
  con.end_line();
  con.set_colour(4, 0);
  con.print_text("STOCK");
  con.tab_to(20);
  con.print_text("PRICE");
  con.tab_to(28);
  con.print_text("HOLDINGS");
  con.end_line();
  con.set_colour(1, 0);
  for (int c = 1; c <= game::COMPANIES; ++c) {
    const game::Company& company = state.companies[c];
    // A company whose price is exactly the opening price gets no row; the rest keep their order by
    // number.
    if (company.share_price == game::OPENING_PRICE) {
      continue;
    }
    con.print_text(game::COMPANY_NAMES[c]);
    con.tab_to(20);
    con.print_number(company.share_price);
    con.tab_to(30);
    // Holdings are indexed by company first and player second.
    con.print_number(state.holdings[c][state.current_player]);
    con.end_line();
  }
  con.end_line();
}

void print_worth_heading(console::Console& con) {
  con.print_text("PLAYER");
  con.tab_to(8);
  con.print_text("STOCK VALUE");
  con.tab_to(22);
  con.print_text("CASH");
  con.tab_to(30);
  con.print_text("NET WORTH");
  con.end_line();
  con.end_line();
}

void print_worth_row(console::Console& con,
                     std::string_view name,
                     float stock_value,
                     float cash) {
  con.print_text(name);
  con.tab_to(9);
  con.print_text("$");
  con.print_number(stock_value);
  con.tab_to(20);
  con.print_text("$");
  con.print_number(cash);
  con.tab_to(30);
  con.print_text("$");
  // Net worth is added up here: stock worth 1200 and cash of 300 print as 1500.
  con.print_number(cash + stock_value);
  con.end_line();
}

void totals_report(game::Game& game) {
  const auto& state = game.state;
  auto& con = game.console;
  con.clear_screen();
  con.end_line();
  con.end_line();
  con.set_colour(6, 0);
  print_worth_heading(con);
  con.set_colour(7, 0);
  for (int p = 1; p <= state.player_count; ++p) {
    print_worth_row(con, state.players[p].name, game::stock_value(state, p),
                    state.players[p].cash);
  }
  con.end_line();
  con.end_line();
}

}  // namespace display
