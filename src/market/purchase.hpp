/*
 * Declares the share purchase step, which takes the whole game by reference.
 */
#pragma once

#include "game/game.hpp"

namespace market {

void share_purchase(game::Game& game);

}  // namespace market
