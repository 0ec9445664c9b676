#pragma once

#include "state/game.hpp"

namespace run {

// Registers the step-boundary handler that serves the F1 request.
void arm_game_length_key(game::Game& game);
// Serves a pending F1 request now (and one made during the dialogue).
void serve_game_length_request(game::Game& game);
void game_length_dialogue(game::Game& game);

}  // namespace run
