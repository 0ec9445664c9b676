#pragma once

#include "state/outcome.hpp"

namespace mergers {

// Settles every merger a move on `move` between companies sets off: the
// largest company beside it survives and absorbs the others, one side after
// another. Each settlement goes into `outcome`.
void detect_merger(game::GameState& state,
                   game::Square move,
                   game::MoveOutcome& outcome);

}  // namespace mergers
