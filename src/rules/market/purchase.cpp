#include "rules/market/purchase.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "console/line_input.hpp"
#include "display/map_display.hpp"
#include "display/reports.hpp"
#include "rules/market/trade.hpp"

namespace market {

namespace {

enum class Answer { OFFER_AGAIN, WARNED, DONE };

// The warning colour runs through the seven blinking colours, one step per
// warning for the whole run.
void start_warning(game::Game& game) {
  game.console.locate(21, 1);
  game.console.set_colour(17 + game.state.warning_count % 7, 0);
  game.state.warning_count += 1;
}

// A warning blanks what the status line or a longer warning before it left
// on row 21 (the holdings and cash warnings differ in length, and a long name
// makes the status line longer than either); `warning_end` is the column
// after the longest of them. Cash warnings in one offer are all as long,
// so a cash warning after a cash warning adds nothing. Stored blanks leave the
// cursor where the warning put it; a warning that wraps has scrolled itself
// off row 21.
void finish_warning(game::Game& game, int& warning_end) {
  console::Console& con = game.console;
  if (con.cursor_row() == 21) {
    for (int column = con.cursor_column(); column < warning_end; ++column) {
      con.store_char(21, column, ' ');
    }
    warning_end = std::max(warning_end, con.cursor_column());
  }
  con.end_line();
}

void cash_warning(game::Game& game, float cash, int& warning_end) {
  start_warning(game);
  game.console.print_text("YOU ONLY HAVE $");
  game.console.print_number(cash);
  game.console.print_text("- TRY AGAIN");
  finish_warning(game, warning_end);
}

void holdings_warning(game::Game& game, float holdings, int& warning_end) {
  start_warning(game);
  game.console.print_text("YOU ONLY OWN");
  game.console.print_number(holdings);
  game.console.print_text("SHARES - TRY AGAIN");
  finish_warning(game, warning_end);
}

// Returns the column after the status line's last mark. Like a warning, it
// blanks in its own colours what a longer text of the offer before it left on
// row 21, up to `earlier_end`, and leaves the cursor where it put it.
int print_status(game::Game& game, int earlier_end) {
  console::Console& con = game.console;
  const game::Player& player = game.state.players[game.state.current_player];
  con.locate(21, 1);
  con.set_colour(20, 7);
  con.print_text(player.name);
  con.set_colour(7, 0);
  con.print_text(" YOUR CURRENT CASH= $");
  con.set_colour(4, 0);
  con.print_number(player.cash);
  // A status line that wrapped filled row 21.
  int end = con.cursor_row() == 21 ? con.cursor_column() : con.width() + 1;
  while (end > 1 && con.screen().at(21, end - 1).code == ' ') {
    --end;
  }
  con.print_text("    ");
  if (con.cursor_row() == 21) {
    for (int column = con.cursor_column(); column < earlier_end; ++column) {
      con.store_char(21, column, ' ');
    }
  }
  con.end_line();
  return end;
}

// The offer and limit lines; leaves the column where the answer goes.
int print_offer(game::Game& game, int company, float most) {
  console::Console& con = game.console;
  const game::GameState& state = game.state;
  con.set_colour(6, 0);
  con.print_text("BUY ");
  con.set_colour(company, 0);
  con.print_text(game::COMPANY_NAMES[company]);
  con.set_colour(7, 0);
  con.print_text(" AT $");
  con.print_number(state.companies[company].share_price);
  con.end_line();

  con.set_colour(6, 0);
  con.print_text("MAX= ");
  con.set_colour(7, 0);
  con.print_number(most);
  con.print_text("  ");
  con.set_colour(2, 0);
  con.print_text("YOU NOW OWN ");
  con.print_number(state.holdings[company][state.current_player]);
  const int answer_column = con.cursor_column();
  // Wipes what a longer earlier line left there.
  con.print_text("        ");
  con.end_line();
  return answer_column;
}

// Shows what a command asks for, or the warning for an answer the rule
// refuses. Commands are upper case only.
Answer take_answer(game::Game& game,
                   int company,
                   const std::string& answer,
                   int& warning_end) {
  if (!answer.empty()) {
    switch (answer[0]) {
      case 'M':
        display::draw_galaxy_map(game);
        return Answer::OFFER_AGAIN;
      case 'S':
        display::holdings_report(game);
        return Answer::OFFER_AGAIN;
      case 'T':
        display::totals_report(game);
        return Answer::OFFER_AGAIN;
      default:
        break;
    }
  }
  const game::GameState& state = game.state;
  switch (trade_answer(game.state, company, answer)) {
    case Verdict::TAKEN:
      return Answer::DONE;
    case Verdict::SHORT_OF_CASH:
      cash_warning(game, state.players[state.current_player].cash, warning_end);
      return Answer::WARNED;
    case Verdict::SHORT_OF_SHARES:
      holdings_warning(game, state.holdings[company][state.current_player],
                       warning_end);
      return Answer::WARNED;
  }
  return Answer::WARNED;
}

}  // namespace

void share_purchase(game::Game& game) {
  game::GameState& state = game.state;
  console::Console& con = game.console;
  // The column after the last offer's longest text on row 21; a command's
  // screen has cleared it.
  int row21_end = 0;
  for (int company = 1; company <= game::COMPANIES; ++company) {
    if (state.companies[company].size == 0) {
      continue;
    }
    state.offered_company = company;
    Answer outcome = Answer::OFFER_AGAIN;
    while (outcome == Answer::OFFER_AGAIN) {
      int warning_end = print_status(game, row21_end);
      const float most = max_shares(state.players[state.current_player].cash,
                                    state.companies[company].share_price);
      do {
        const int answer_column = print_offer(game, company, most);
        con.locate(23, answer_column);
        const std::string answer = console::input_text(con, "");
        outcome = take_answer(game, company, answer, warning_end);
      } while (outcome == Answer::WARNED);
      row21_end = outcome == Answer::DONE ? warning_end : 0;
    }
  }
  state.offered_company = 0;
}

}  // namespace market
