#pragma once

#include "game/game.hpp"

namespace game {

// Once per run: seed from the clock, the number of players, the title.
void start_run(Game& game);
void show_title(Game& game);

// Once per game: resets companies and players, draws the galaxy, reads the
// names and returns the first player.
int set_up_game(Game& game);
void read_player_names(Game& game);
int choose_first_player(Game& game);

// About two seconds, slept in slices that are each a step boundary.
void short_pause(Game& game);

}  // namespace game
