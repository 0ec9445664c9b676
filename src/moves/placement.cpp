#include "moves/placement.hpp"

namespace moves {

// Placeholder until the real operation lands.
void place_move(game::Game&) {}

}  // namespace moves
