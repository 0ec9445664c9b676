#pragma once

#include "state/game.hpp"

namespace market {

void split_stock(game::Game& game, int company);

}  // namespace market
