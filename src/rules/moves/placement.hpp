#pragma once

#include "state/game.hpp"

namespace moves {

void place_move(game::Game& game);

}  // namespace moves
