#include "game/game_length.hpp"

namespace game {

// Placeholder until the real operation lands.
void arm_game_length_key(Game&) {}
void serve_game_length_request(Game&) {}
void game_length_dialogue(Game&) {}

}  // namespace game
