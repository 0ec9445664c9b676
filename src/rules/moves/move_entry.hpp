#pragma once

#include "state/game.hpp"

namespace moves {

// The turn screen: reads answers until one names a candidate.
void read_move(game::Game& game);

}  // namespace moves
