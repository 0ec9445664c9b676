#include "moves/offer.hpp"

namespace moves {

// Placeholder until the real operation lands.
bool offer_moves(game::Game&) { return false; }
bool is_acceptable(const game::GameState&, int, int, int) { return false; }

}  // namespace moves
