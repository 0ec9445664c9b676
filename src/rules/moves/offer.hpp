#pragma once

#include "state/game.hpp"

namespace moves {

// Draws this turn's candidates. Returns false when not a single square can
// be offered (the galaxy is full): the game then ends.
bool offer_moves(game::Game& game);
// Whether square (row, column) may become candidate k.
bool is_acceptable(const game::GameState& state, int row, int column, int k);

}  // namespace moves
