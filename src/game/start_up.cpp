#include "game/start_up.hpp"

namespace game {

// Placeholder until the real operation lands.
void start_up(Game&) {}
void select_colour_display(Game&) {}

}  // namespace game
