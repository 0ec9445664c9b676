#pragma once

#include "state/game.hpp"

namespace display {

// About two seconds, slept in slices that are each a step boundary.
void short_pause(game::Game& game);

}  // namespace display
