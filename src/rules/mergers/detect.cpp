#include "rules/mergers/detect.hpp"

#include "rules/mergers/settle.hpp"

namespace mergers {

namespace {

// A side without a company counts with size 0.
int size_of(const game::GameState& state, int company) {
  return company == 0 ? 0 : state.companies[company].size;
}

}  // namespace

void detect_merger(game::Game& game) {
  game::GameState& state = game.state;
  state.company_above = game::company_of(state.cell_above);
  state.company_below = game::company_of(state.cell_below);
  state.company_right = game::company_of(state.cell_right);
  state.company_left = game::company_of(state.cell_left);

  // Strictly larger wins, so a tie goes to the earlier side.
  int survivor = state.company_above;
  int largest_size = size_of(state, survivor);
  if (size_of(state, state.company_below) >
      size_of(state, state.company_above)) {
    survivor = state.company_below;
    largest_size = size_of(state, survivor);
  }
  if (size_of(state, state.company_right) > largest_size) {
    survivor = state.company_right;
    largest_size = size_of(state, survivor);
  }
  if (size_of(state, state.company_left) > largest_size) {
    survivor = state.company_left;
  }

  // Each settlement re-reads the sides, so a company touching the move
  // twice shows the survivor on its second side and is absorbed once.
  if (game::code_value(state.cell_above) >= 4 &&
      state.company_above != survivor) {
    settle_merger(game, state.company_above, survivor);
  }
  if (game::code_value(state.cell_below) >= 4 &&
      state.company_below != survivor) {
    settle_merger(game, state.company_below, survivor);
  }
  if (game::code_value(state.cell_right) >= 4 &&
      state.company_right != survivor) {
    settle_merger(game, state.company_right, survivor);
  }
  if (game::code_value(state.cell_left) >= 4 &&
      state.company_left != survivor) {
    settle_merger(game, state.company_left, survivor);
  }
}

}  // namespace mergers
