#pragma once

#include "state/game.hpp"
#include "state/outcome.hpp"

namespace moves {

// Places the current player's move on `move`, an offered square, by the
// rules alone: nothing is shown. Cheap enough to run on copies of the state.
game::MoveOutcome apply_move(game::GameState& state, game::Square move);

// The move of the turn (state.move_row, state.move_column) placed, and what
// it did told on the screen.
void place_move(game::Game& game);

}  // namespace moves
