#pragma once

#include <string>

#include "state/state.hpp"

namespace test {

// The state as set-up leaves it for a new game, without drawing a galaxy or
// asking names: the five companies out of play at 100, players ANN, BOB, CY
// and DI with 6000 cash, a maximum of 48.
inline void prepare_new_game(game::GameState& state, int player_count) {
  for (int c = 1; c <= game::COMPANIES; ++c) {
    state.companies[c] = {0, 100.0f};
  }
  const char* const player_names[] = {"", "ANN", "BOB", "CY", "DI"};
  for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
    state.players[p] = {player_names[p], 6000.0f, 0.0f};
  }
  state.cell_symbols = game::CELL_SYMBOLS;
  state.player_count = player_count;
  state.max_moves = 48;
}

}  // namespace test
