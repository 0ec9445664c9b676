#include "rules/moves/move_entry.hpp"

#include <optional>
#include <string>

#include "console/line_input.hpp"
#include "display/map_display.hpp"
#include "display/reports.hpp"

namespace moves {
namespace {

// Every code above 96 moves down by 32: letters become capitals, and so do
// the codes from 123 up ("{" becomes "[").
void upper_case(std::string& text) {
  for (char& ch : text) {
    const auto code = static_cast<unsigned char>(ch);
    if (code > 96) {
      ch = static_cast<char>(code - 32);
    }
  }
}

enum class Shown { MAP, REPORT };

// The candidates are marked on the map only: over a report the marks would
// land in its text.
void show_turn_screen(game::Game& game, Shown shown) {
  auto& state = game.state;
  auto& con = game.console;
  con.set_colour(20, 7);
  con.print_text(state.players[state.current_player].name);
  con.set_colour(6, 0);
  if (shown == Shown::MAP) {
    for (int k = 1; k <= state.candidate_count; ++k) {
      display::mark_candidate(game, k);
    }
  }
  con.print_text(" M=MAP, S=STK, T=TOT");
  con.end_line();
}

// Reads answers until one names a candidate (nothing is left to show) or
// shows a command's screen, for the turn screen to follow.
std::optional<Shown> ask(game::Game& game) {
  auto& state = game.state;
  auto& con = game.console;
  for (;;) {
    con.set_colour(4, 0);
    state.move_answer = console::input_text(con, "WHAT IS YOUR MOVE");
    std::string& answer = state.move_answer;
    if (!answer.empty() && (answer[0] == 'M' || answer[0] == 'm')) {
      display::draw_galaxy_map(game);
      return Shown::MAP;
    }
    upper_case(answer);
    if (answer.empty()) {
      continue;
    }
    if (answer[0] == 'S') {
      display::holdings_report(game);
      return Shown::REPORT;
    }
    if (answer[0] == 'T') {
      display::totals_report(game);
      return Shown::REPORT;
    }
    // The first character names the row, the last the column; whatever
    // stands between them is ignored.
    const auto first = static_cast<unsigned char>(answer.front());
    const int row = first >= '1' && first <= '9' ? first - '0' : 0;
    const int column = static_cast<unsigned char>(answer.back()) - 64;
    for (int k = 1; k <= state.candidate_count; ++k) {
      if (state.candidates[k] == game::Square{row, column}) {
        state.move_row = row;
        state.move_column = column;
        return std::nullopt;
      }
    }
    con.print_text("INVALID RESPONSE--'M' TO REDRAW MAP");
    con.end_line();
  }
}

}  // namespace

void read_move(game::Game& game) {
  game.state.move_answer.clear();
  display::draw_galaxy_map(game);
  game.console.end_line();
  std::optional<Shown> shown = Shown::MAP;
  while (shown) {
    show_turn_screen(game, *shown);
    shown = ask(game);
  }
}

}  // namespace moves
