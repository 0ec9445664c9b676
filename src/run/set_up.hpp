#pragma once

#include "run/seats.hpp"
#include "state/game.hpp"

namespace run {

// Once per run: seed from the clock, the number of players, the title.
void start_run(game::Game& game);
void show_title(game::Game& game);

// Once per game: resets companies and players, draws the galaxy, reads the
// names and returns the first player.
int set_up_game(game::Game& game, const Seats& seats = Seats());
void read_player_names(game::Game& game, const Seats& seats = Seats());
int choose_first_player(game::Game& game);

}  // namespace run
