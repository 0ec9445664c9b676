#pragma once

#include "game/game.hpp"

namespace game {

// Puts the display into 40 x 25 colour text, sets max_moves and arms F1.
void start_up(Game& game);
void select_colour_display(Game& game);

}  // namespace game
