#include "endgame/standings.hpp"

namespace endgame {

// Placeholder until the real operation lands.
bool final_standings(game::Game&) { return false; }

}  // namespace endgame
