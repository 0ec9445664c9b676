#include "moves/map_display.hpp"

namespace moves {

// Placeholder until the real operation lands.
void draw_galaxy_map(game::Game&) {}
void mark_candidate(game::Game&, int) {}

}  // namespace moves
