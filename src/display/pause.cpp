#include "display/pause.hpp"

namespace display {

void short_pause(game::Game& game) {
  // About two seconds; a game-length request made meanwhile is served at
  // once rather than after the pause.
  for (int slice = 0; slice < 40; ++slice) {
    game.console.pause_slice(50);
    game.console.step_boundary();
  }
}

}  // namespace display
