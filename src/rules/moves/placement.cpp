#include "rules/moves/placement.hpp"

#include <array>

#include "display/announcement.hpp"
#include "rules/market/split.hpp"
#include "rules/mergers/detect.hpp"

namespace moves {

namespace {

using game::CellCode;
using game::code_value;

// Both sides belong to companies, and not to the same one.
bool merger_pair(CellCode a, CellCode b) {
  return code_value(a) > 3 && code_value(b) > 3 && a != b;
}

std::array<CellCode, 4> neighbours(const game::GameState& state) {
  return {state.cell_above, state.cell_below, state.cell_right,
          state.cell_left};
}

// The lowest company out of play, or 0 when all five are in play.
int free_company(const game::GameState& state) {
  for (int c = 1; c <= game::COMPANIES; ++c) {
    if (state.companies[c].size == 0) {
      return c;
    }
  }
  return 0;
}

void announce_founding(game::Game& game, int company) {
  console::Console& con = game.console;
  display::show_announcement(game);
  con.print_text("A NEW SHIPPING COMPANY HAS BEEN FORMED!");
  con.end_line();
  con.print_text("IT'S NAME IS ");
  con.set_colour(17, 7);
  con.print_text(game.state.companies[company].name);
  con.end_line();
  con.set_colour(7, 1);
}

}  // namespace

void place_move(game::Game& game) {
  game::GameState& state = game.state;
  const int row = state.move_row;
  const int column = state.move_column;
  CellCode& square = state.map.at(row, column);

  state.cell_above = state.map.at(row - 1, column);
  state.cell_below = state.map.at(row + 1, column);
  state.cell_right = state.map.at(row, column + 1);
  state.cell_left = state.map.at(row, column - 1);

  bool lonely = true;
  for (CellCode code : neighbours(state)) {
    lonely = lonely && code_value(code) <= 1;
  }
  if (lonely) {
    square = CellCode::OUTPOST;
    return;
  }

  // Each test reads the neighbours afresh: a settled merger recolours them,
  // so once every neighbouring company is one the later pairs are equal.
  if (merger_pair(state.cell_above, state.cell_below)) {
    mergers::detect_merger(game);
  }
  if (merger_pair(state.cell_above, state.cell_right)) {
    mergers::detect_merger(game);
  }
  if (merger_pair(state.cell_above, state.cell_left)) {
    mergers::detect_merger(game);
  }
  if (merger_pair(state.cell_below, state.cell_right)) {
    mergers::detect_merger(game);
  }
  if (merger_pair(state.cell_below, state.cell_left)) {
    mergers::detect_merger(game);
  }
  if (merger_pair(state.cell_right, state.cell_left)) {
    mergers::detect_merger(game);
  }

  int working = 0;
  for (CellCode code : neighbours(state)) {
    if (code_value(code) > 3) {
      working = game::company_of(code);  // the last one wins
    }
  }

  if (working != 0) {
    // A merger has given the square to the survivor: nothing more to do.
    if (code_value(square) > 3) {
      return;
    }
    state.companies[working].size += 1;
    state.companies[working].share_price += 100.0f;
    square = game::company_code(working);
  } else {
    working = free_company(state);
    if (working == 0) {
      square = CellCode::OUTPOST;
      return;
    }
    announce_founding(game, working);
    state.holdings[working][state.current_player] += 5.0f;
    // A company out of play already stands at 100.
    state.companies[working].size = 1;
    for (int i = 0; i < 5; ++i) {
      game.console.end_line();
    }
  }

  game::Company& company = state.companies[working];
  for (CellCode code : neighbours(state)) {
    if (code == CellCode::STAR) {
      company.share_price += 500.0f;
    }
  }
  const std::array<CellCode*, 4> sides = {
      &state.map.at(row - 1, column), &state.map.at(row + 1, column),
      &state.map.at(row, column + 1), &state.map.at(row, column - 1)};
  const std::array<CellCode, 4> codes = neighbours(state);
  for (int i = 0; i < 4; ++i) {
    if (codes[i] == CellCode::OUTPOST) {
      company.share_price += 100.0f;
      company.size += 1;
      *sides[i] = game::company_code(working);
    }
  }
  if (company.share_price >= 3000.0f) {
    market::split_stock(game, working);
  }
  square = game::company_code(working);
}

}  // namespace moves
