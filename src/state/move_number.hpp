#pragma once

#include "state/state.hpp"

namespace game {

// The move number as the map and F1 show it: the moves made so far, so
// the first turn is move 0. Whatever describes a game outside its screens
// says the same.
constexpr int move_number(const GameState& state) {
  return state.move_count;
}

}  // namespace game
