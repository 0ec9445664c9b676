#pragma once

#include "console/console.hpp"
#include "state/state.hpp"

namespace game {

// The one game state together with the console it plays on. Every operation
// of the game takes this by reference.
struct Game {
  explicit Game(console::Console& con) : console(con) {}
  GameState state;
  console::Console& console;
};

}  // namespace game
