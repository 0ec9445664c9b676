#pragma once

#include "state/game.hpp"

namespace mergers {

void detect_merger(game::Game& game);

}  // namespace mergers
