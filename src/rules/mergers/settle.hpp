#pragma once

#include "state/outcome.hpp"

namespace mergers {

// Merges `absorbed` into `survivor` for a move on `move`: the shares are
// exchanged two for one, the absorbed company's holders share a bonus, its
// squares and the move's go to the survivor, and the survivor's stock
// splits if its price reaches the split.
game::Merger settle_merger(game::GameState& state,
                           game::Square move,
                           int absorbed,
                           int survivor);

}  // namespace mergers
