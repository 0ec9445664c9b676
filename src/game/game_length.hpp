#pragma once

#include "game/game.hpp"

namespace game {

// Registers the step-boundary handler that serves the F1 request.
void arm_game_length_key(Game& game);
// Serves a pending F1 request now (and one made during the dialogue).
void serve_game_length_request(Game& game);
void game_length_dialogue(Game& game);

}  // namespace game
