#pragma once

#include "state/game.hpp"
#include "state/outcome.hpp"

namespace display {

// Tells what a move did, in the order the rules did it: a founding, each
// merger with its transactions, each split, with a pause before a split
// that follows a merger. An outpost or a plain growth shows nothing.
void show_move_outcome(game::Game& game, const game::MoveOutcome& outcome);

// The announcement of a company's stock split.
void show_split(game::Game& game, int company);

}  // namespace display
