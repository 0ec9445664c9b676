/*
 * Declares the announcement step, which takes the whole game by reference.
 */
#pragma once

#include "game/game.hpp"

namespace market {

void show_announcement(game::Game& game);

}  // namespace market
