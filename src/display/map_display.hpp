#pragma once

#include "state/game.hpp"

namespace display {

void draw_galaxy_map(game::Game& game);
// Candidate k's blinking mark on the map; the caller knows the map is on the
// screen.
void mark_candidate(game::Game& game, int k);

}  // namespace display
