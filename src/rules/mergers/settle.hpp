#pragma once

#include "state/game.hpp"

namespace mergers {

void settle_merger(game::Game& game, int absorbed, int survivor);

}  // namespace mergers
