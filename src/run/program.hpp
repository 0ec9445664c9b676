#pragma once

#include "state/game.hpp"

namespace run {

// The whole program on one game: start-up, the run's set-up and the games
// until the players want no more. Every front end, tool and test harness
// starts the game here.
void run_program(game::Game& game);

}  // namespace run
