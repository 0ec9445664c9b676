#include "moves/move_entry.hpp"

namespace moves {

// Placeholder until the real operation lands.
void read_move(game::Game&) {}

}  // namespace moves
