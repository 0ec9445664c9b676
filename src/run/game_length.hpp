#pragma once

#include "run/turns.hpp"
#include "state/game.hpp"

namespace run {

// Registers the step-boundary handler that serves the F1 request.
// Turns, when given, hears when the dialogue opens and closes.
void arm_game_length_key(game::Game& game, Turns* turns = nullptr);
// Serves a pending F1 request now (and one made during the dialogue).
void serve_game_length_request(game::Game& game, Turns* turns = nullptr);
void game_length_dialogue(game::Game& game);

}  // namespace run
