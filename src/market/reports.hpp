/*
 * Declares the holdings and totals reports, both given the whole game.
 */
#pragma once

#include "game/game.hpp"

namespace market {

void holdings_report(game::Game& game);
void totals_report(game::Game& game);

}  // namespace market
