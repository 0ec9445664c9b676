#pragma once

#include "state/game.hpp"

namespace display {

void draw_galaxy_map(game::Game& game);
void mark_candidate(game::Game& game, int k);

}  // namespace display
