/*
 * Declares the stock split, told by number which company to split.
 */
#pragma once

#include "game/game.hpp"

namespace market {

void split_stock(game::Game& game, int company);

}  // namespace market
