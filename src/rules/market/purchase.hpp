/*
 * Declares the purchase round, run for the current player of `game`.
 */
#pragma once

#include "state/game.hpp"

namespace market {

void share_purchase(game::Game& game);

}  // namespace market
