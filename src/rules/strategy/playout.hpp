#pragma once

#include <array>

#include "rules/strategy/dice.hpp"
#include "state/state.hpp"

namespace strategy {

// Five squares the game might offer next, from the searcher's own dice;
// false when the galaxy has no acceptable square left.
bool draw_offers(game::GameState& state, Dice& dice);

// The end of a turn as the game's turn cycle has it; false when the game
// is over.
bool end_turn(game::GameState& state);

// A root of a search: the state at the end of the searcher's turn for one
// answer (`over` when that turn ended the game).
struct Root {
  game::GameState state;
  bool over = false;
};

// For each player, the part of its turns played as the lead baseline plays,
// the rest as the normal level.
using LeadParts = std::array<double, game::MAX_PLAYERS + 1>;

// One whole turn of the player to move, on offers from the dice, `me` as
// the normal level and every other player as `lead_part` says; false when
// it ended the game.
bool play_turn(game::GameState& state,
               int me,
               const LeadParts& lead_part,
               Dice& dice);

}  // namespace strategy
