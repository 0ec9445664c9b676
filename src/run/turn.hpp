#pragma once

#include "run/seats.hpp"
#include "state/game.hpp"

namespace run {

// Plays games until the players want no more. A computer sitting at a seat
// types that seat's answers.
void play_games(game::Game& game, const Seats& seats = Seats());
void run_game(game::Game& game, int first, const Seats& seats = Seats());

}  // namespace run
