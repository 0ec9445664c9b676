/*
 * Declares the routine that clears the screen and prints the announcement headline.
 */
#pragma once

#include "state/game.hpp"

namespace display {

void show_announcement(game::Game& game);

}  // namespace display
