#pragma once

#include <cstdint>
#include <span>

#include "rules/strategy/strategy.hpp"
#include "state/state.hpp"

namespace run {

// One whole game between computer players with nobody at the keyboard and
// no pause: `players[p - 1]` plays for player p (one may sit at several
// seats) on the galaxy of `seed`. The state as the game left it.
game::GameState play_computer_game(std::span<strategy::Strategy* const> players,
                                   std::int16_t seed);

}  // namespace run
