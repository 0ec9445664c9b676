#pragma once

#include "state/game.hpp"

namespace run {

// Puts the display into 40 x 25 colour text, sets max_moves and arms F1.
void start_up(game::Game& game);
void select_colour_display(game::Game& game);

}  // namespace run
