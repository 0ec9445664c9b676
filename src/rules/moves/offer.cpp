#include "rules/moves/offer.hpp"

#include "console/numbers.hpp"

namespace moves {
namespace {

using game::CellCode;

bool any_acceptable(const game::GameState& state, int k) {
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      if (is_acceptable(state, row, column, k)) {
        return true;
      }
    }
  }
  return false;
}

// floor_of(random x n) + 1: a row or column number from 1 to n.
int draw_number(console::Random& rng, float n) {
  return console::round_whole(console::floor_of(rng.random() * n)) + 1;
}

}  // namespace

bool offer_moves(game::Game& game) {
  auto& state = game.state;
  state.candidate_count = 0;
  for (auto& candidate : state.candidates) {
    candidate = {};
  }
  for (int k = 1; k <= game::CANDIDATES; ++k) {
    // A nearly full galaxy may have fewer acceptable squares than five;
    // drawing on would never end.
    if (!any_acceptable(state, k)) {
      break;
    }
    for (;;) {
      const int row = draw_number(state.rng, 9.0f);
      const int column = draw_number(state.rng, 12.0f);
      if (is_acceptable(state, row, column, k)) {
        state.candidates[k] = {row, column};
        state.candidate_count = k;
        break;
      }
    }
  }
  return state.candidate_count > 0;
}

bool is_acceptable(const game::GameState& state, int row, int column, int k) {
  for (int i = 1; i < k; ++i) {
    if (state.candidates[i] == game::Square{row, column}) {
      return false;
    }
  }
  if (!game::is_empty_or_border(state.map.at(row, column))) {
    return false;
  }
  for (int c = 1; c <= game::COMPANIES; ++c) {
    if (state.companies[c].size == 0) {
      return true;
    }
  }
  // All five companies are in play, so a square that would found one must
  // not be offered.
  const game::Sides neighbours = game::sides_of(state.map, {row, column});
  for (CellCode code : neighbours) {
    if (game::is_company(code)) {
      return true;
    }
  }
  for (CellCode code : neighbours) {
    if (code == CellCode::OUTPOST || code == CellCode::STAR) {
      return false;
    }
  }
  return true;
}

}  // namespace moves
