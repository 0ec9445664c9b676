#pragma once

#include "state/game.hpp"

namespace endgame {

// Shows the final table; true when another game is wanted.
bool final_standings(game::Game& game);

}  // namespace endgame
