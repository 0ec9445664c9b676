#pragma once

#include "run/set_up.hpp"
#include "state/state.hpp"

namespace test {

// The state as set-up leaves it for a new game, without drawing a galaxy or
// asking names: the five companies out of play at the opening price, players
// ANN, BOB, CY and DI with the starting cash, a maximum of 48.
inline void prepare_new_game(game::GameState& state, int player_count) {
  run::reset_for_new_game(state);
  const char* const player_names[] = {"", "ANN", "BOB", "CY", "DI"};
  for (int p = 1; p <= game::MAX_PLAYERS; ++p) {
    state.players[p].name = player_names[p];
  }
  state.player_count = player_count;
  state.max_moves = 48;
}

}  // namespace test
