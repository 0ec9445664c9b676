/*
 * Turns the outcome of a move into text on the console. show_move_outcome is the way in: it hands
 * a founding, the mergers and the split to a helper for each kind of news, and the helpers share
 * only the console. Each helper begins with show_announcement and then writes its own lines,
 * setting colours as it goes. A merger can bring a split of its own, which show_merger passes to
 * show_split, so that function serves both cases.
 */
#include "display/move_news.hpp"

#include <algorithm>

#include "display/announcement.hpp"
#include "display/pause.hpp"

namespace display {

namespace {

void show_founding(game::Game& game, int company) {
  console::Console& con = game.console;
  show_announcement(game);
  con.print_text("A NEW SHIPPING COMPANY HAS BEEN FORMED!");
  con.end_line();
  con.print_text("IT'S NAME IS ");
  con.set_colour(17, 7);
  con.print_text(game::COMPANY_NAMES[company]);
  con.end_line();
  con.set_colour(7, 1);
  for (int i = 0; i < 5; ++i) {
    con.end_line();
  }
}

void show_merger(game::Game& game, const game::Merger& merger) {
  const game::GameState& state = game.state;
  console::Console& con = game.console;
  const std::string_view absorbed_name = game::COMPANY_NAMES[merger.absorbed];
  const std::string_view survivor_name = game::COMPANY_NAMES[merger.survivor];
  // Caps the rows at MAX_PLAYERS, since the loop below uses this count to index both the players
  // and the exchanges. Both are read from 1, not 0.
  const int players = std::min(state.player_count, game::MAX_PLAYERS);

  show_announcement(game);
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
    const game::Exchange& exchange = merger.exchanges[p];
    con.tab_to(1);
    con.print_text(state.players[p].name);
    con.tab_to(10);
    con.print_number(exchange.old_shares);
    con.tab_to(15);
    con.print_number(exchange.new_shares);
    con.tab_to(20);
    con.print_number(exchange.holdings);
    con.tab_to(28);
    con.print_text("$");
    con.print_number(exchange.bonus);
    con.end_line();
  }

  // The transactions stay on the screen a while before the split's news
  // replaces them.
  if (merger.split) {
    short_pause(game);
    // A merger's split is the survivor's, never the absorbed company's. The two line ends below
    // still run afterwards, so they then follow the split's text instead of the table.
    show_split(game, merger.survivor);
  }
  con.end_line();
  con.end_line();
}

}  // namespace

void show_split(game::Game& game, int company) {
  console::Console& con = game.console;
  show_announcement(game);
  con.print_text("THE STOCK OF ");
  con.print_text(game::COMPANY_NAMES[company]);
  con.print_text(" HAS SPLIT 2 FOR 1!");
  con.end_line();
  for (int i = 0; i < 5; ++i) {
    con.end_line();
  }
}

void show_move_outcome(game::Game& game, const game::MoveOutcome& outcome) {
  if (outcome.kind == game::MoveKind::FOUNDED) {
    show_founding(game, outcome.company);
  }
  // With no merger the loop does not run at all.
  for (int m = 0; m < outcome.merger_count; ++m) {
    show_merger(game, outcome.mergers[m]);
  }
  // The move's own split, for the company in the outcome. A split caused by a merger has its own
  // flag and is already shown by show_merger.
  if (outcome.split) {
    show_split(game, outcome.company);
  }
}

}  // namespace display
