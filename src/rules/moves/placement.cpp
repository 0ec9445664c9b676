#include "rules/moves/placement.hpp"

#include "display/move_news.hpp"
#include "rules/market/split.hpp"
#include "rules/mergers/detect.hpp"

namespace moves {

namespace {

using game::CellCode;

// Both sides belong to companies, and not to the same one.
bool merger_pair(CellCode a, CellCode b) {
  return game::is_company(a) && game::is_company(b) && a != b;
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

}  // namespace

game::MoveOutcome apply_move(game::GameState& state, game::Square move) {
  game::MoveOutcome outcome;
  CellCode& square = state.map.at(move.row, move.column);
  game::Sides sides = game::sides_of(state.map, move);

  bool lonely = true;
  for (CellCode code : sides) {
    lonely = lonely && game::is_empty_or_border(code);
  }
  if (lonely) {
    square = CellCode::OUTPOST;
    return outcome;
  }

  // Each pair is tested on the sides as they stand: a settled merger
  // recolours them, so once every neighbouring company is one the later
  // pairs are equal.
  for (int first = 0; first < game::SIDES; ++first) {
    for (int second = first + 1; second < game::SIDES; ++second) {
      if (merger_pair(sides[first], sides[second])) {
        mergers::detect_merger(state, move, outcome);
        sides = game::sides_of(state.map, move);
      }
    }
  }

  int working = 0;
  for (CellCode code : sides) {
    if (game::is_company(code)) {
      working = game::company_of(code);  // the last one wins
    }
  }

  if (working != 0) {
    outcome.company = working;
    // A merger has given the square to the survivor: nothing more to do.
    if (outcome.merger_count > 0) {
      outcome.kind = game::MoveKind::MERGED;
      return outcome;
    }
    outcome.kind = game::MoveKind::GREW;
    state.companies[working].size += 1;
    state.companies[working].share_price += SQUARE_PRICE;
    square = game::company_code(working);
  } else {
    working = free_company(state);
    if (working == 0) {
      square = CellCode::OUTPOST;
      return outcome;
    }
    outcome.kind = game::MoveKind::FOUNDED;
    outcome.company = working;
    state.holdings[working][state.current_player] += FOUNDER_SHARES;
    // A company out of play already stands at the opening price.
    state.companies[working].size = 1;
  }
  outcome.squares = 1;

  game::Company& company = state.companies[working];
  for (CellCode code : sides) {
    if (code == CellCode::STAR) {
      company.share_price += STAR_PRICE;
      outcome.stars += 1;
    }
  }
  for (int side = 0; side < game::SIDES; ++side) {
    if (sides[side] == CellCode::OUTPOST) {
      company.share_price += SQUARE_PRICE;
      company.size += 1;
      outcome.squares += 1;
      const game::Square taken = game::side_square(move, side);
      state.map.at(taken.row, taken.column) = game::company_code(working);
    }
  }
  if (company.share_price >= market::SPLIT_PRICE) {
    market::split_stock(state, working);
    outcome.split = true;
  }
  square = game::company_code(working);
  return outcome;
}

void place_move(game::Game& game) {
  game::GameState& state = game.state;
  const game::MoveOutcome outcome =
      apply_move(state, {state.move_row, state.move_column});
  display::show_move_outcome(game, outcome);
}

}  // namespace moves
