#include "rules/mergers/settle.hpp"

#include <algorithm>
#include <array>

#include "console/numbers.hpp"
#include "display/announcement.hpp"
#include "display/pause.hpp"
#include "rules/market/split.hpp"

namespace mergers {

namespace {

// Two old shares make one new one, rounded up.
float new_shares(float old_shares) {
  return console::floor_of(0.5f * old_shares + 0.5f);
}

void reread_neighbours(game::GameState& state) {
  const int row = state.move_row;
  const int column = state.move_column;
  state.cell_above = state.map.at(row - 1, column);
  state.cell_below = state.map.at(row + 1, column);
  state.cell_right = state.map.at(row, column + 1);
  state.cell_left = state.map.at(row, column - 1);
  state.company_above = game::company_of(state.cell_above);
  state.company_below = game::company_of(state.cell_below);
  state.company_right = game::company_of(state.cell_right);
  state.company_left = game::company_of(state.cell_left);
}

}  // namespace

void settle_merger(game::Game& game, int absorbed, int survivor) {
  game::GameState& state = game.state;
  console::Console& con = game.console;
  const std::string& absorbed_name = state.companies[absorbed].name;
  const std::string& survivor_name = state.companies[survivor].name;
  const int players = std::min(state.player_count, game::MAX_PLAYERS);

  display::show_announcement(game);
  con.set_colour(4, 7);
  con.print_text(absorbed_name);
  con.set_colour(2, 0);
  con.print_text(" HAS JUST BEEN MERGED INTO ");
  con.set_colour(4, 7);
  con.print_text(survivor_name);
  con.print_text("!");
  con.end_line();
  con.set_colour(2, 0);
  // One character longer than the row: its last blank wraps.
  con.print_text("PLEASE NOTE THE FOLLOWING TRANSACTIONS : ");
  con.end_line();
  con.set_colour(1, 0);
  con.end_line();
  con.print_text("OLD STOCK ");
  con.set_colour(1, 7);
  con.print_text(absorbed_name);
  con.end_line();
  con.set_colour(1, 0);
  con.print_text(" NEW STOCK ");
  con.set_colour(1, 7);
  con.print_text(survivor_name);
  con.end_line();
  con.end_line();

  const float bonus_factor = 4.0f * state.market_level + 8.0f;
  const float absorbed_price = state.companies[absorbed].share_price;
  float absorbed_total = 0.0f;
  for (int p = 1; p <= players; ++p) {
    absorbed_total += state.holdings[absorbed][p];
  }
  // Nobody holds the absorbed company's shares (sold back to nothing):
  // there is no pool to share, so every bonus is 0.
  std::array<float, game::MAX_PLAYERS + 1> bonus{};
  if (absorbed_total != 0.0f) {
    for (int p = 1; p <= players; ++p) {
      const float old_shares = state.holdings[absorbed][p];
      bonus[p] = console::floor_of(
          ((old_shares * absorbed_price) * bonus_factor) / absorbed_total);
    }
  }

  con.set_colour(5, 0);
  con.tab_to(1);
  con.print_text("PLAYER");
  con.tab_to(10);
  con.print_text("OLD");
  con.tab_to(15);
  con.print_text("NEW");
  con.tab_to(20);
  con.print_text("HOLDINGS");
  con.tab_to(30);
  con.print_text("BONUS");
  con.end_line();

  con.set_colour(6, 0);
  for (int p = 1; p <= players; ++p) {
    const float old_shares = state.holdings[absorbed][p];
    const float added = new_shares(old_shares);
    con.tab_to(1);
    con.print_text(state.players[p].name);
    con.tab_to(10);
    con.print_number(old_shares);
    con.tab_to(15);
    con.print_number(added);
    con.tab_to(20);
    con.print_number(state.holdings[survivor][p] + added);
    con.tab_to(28);
    con.print_text("$");
    con.print_number(bonus[p]);
    con.end_line();
  }

  for (int p = 1; p <= players; ++p) {
    state.holdings[survivor][p] += new_shares(state.holdings[absorbed][p]);
    state.players[p].cash += bonus[p];
  }

  const game::CellCode from = game::company_code(absorbed);
  const game::CellCode to = game::company_code(survivor);
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      if (state.map.at(row, column) == from) {
        state.map.at(row, column) = to;
      }
    }
  }
  reread_neighbours(state);

  game::Company& winner = state.companies[survivor];
  winner.size += state.companies[absorbed].size;
  winner.share_price += absorbed_price;
  if (winner.share_price >= 3000.0f) {
    display::short_pause(game);
    market::split_stock(game, survivor);
  }

  state.companies[absorbed].share_price = 100.0f;
  state.companies[absorbed].size = 0;
  for (int p = 1; p <= players; ++p) {
    state.holdings[absorbed][p] = 0.0f;
  }

  con.end_line();
  con.end_line();
  state.map.at(state.move_row, state.move_column) = to;
}

}  // namespace mergers
