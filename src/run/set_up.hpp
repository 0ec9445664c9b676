#pragma once

#include "run/seats.hpp"
#include "state/game.hpp"

namespace run {

// Once per run: seed from the clock, the number of players, the title.
void start_run(game::Game& game);
void show_title(game::Game& game);

// Every player's cash at the start of a game.
constexpr float STARTING_CASH = 6000.0f;

// The companies out of play, nobody holding shares, every player's cash the
// starting cash.
void reset_for_new_game(game::GameState& state);

// Once per game: resets companies and players, draws the galaxy, reads the
// names and returns the first player.
int set_up_game(game::Game& game, const Seats& seats = Seats());
void read_player_names(game::Game& game, const Seats& seats = Seats());
int choose_first_player(game::Game& game);

}  // namespace run
