#pragma once

#include "state/game.hpp"

namespace run {

// Plays games until the players want no more.
void play_games(game::Game& game);
void run_game(game::Game& game, int first);

}  // namespace run
