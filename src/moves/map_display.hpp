/*
 * Declares the map drawing and the marking of one candidate, `k`.
 */
#pragma once

#include "game/game.hpp"

namespace moves {

void draw_galaxy_map(game::Game& game);
void mark_candidate(game::Game& game, int k);

}  // namespace moves
