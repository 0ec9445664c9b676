#pragma once

#include "state/game.hpp"
#include "state/outcome.hpp"

namespace moves {

// What a move adds to the price of the company it founds or grows: for the
// square itself (not when founding) and each outpost it takes, and for each
// star beside it.
constexpr float SQUARE_PRICE = 100.0f;
constexpr float STAR_PRICE = 500.0f;
// The shares the founder of a company is given.
constexpr float FOUNDER_SHARES = 5.0f;

// Places the current player's move on `move`, an offered square, by the
// rules alone: nothing is shown. Cheap enough to run on copies of the state.
game::MoveOutcome apply_move(game::GameState& state, game::Square move);

// The move of the turn (state.move_row, state.move_column) placed, and what
// it did told on the screen.
void place_move(game::Game& game);

}  // namespace moves
