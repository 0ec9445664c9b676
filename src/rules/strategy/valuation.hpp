#pragma once

#include <array>
#include <string>
#include <vector>

#include "state/state.hpp"

namespace strategy {

// How the computer players value a state: shares at their price plus what
// their company may still gain, and a player's standing against the best
// rival.

using Prospects = std::array<double, game::COMPANIES + 1>;

// Turns still to be played after this one, by all players together.
int turns_left(const game::GameState& state);

// What a share of each company may still gain by the end, on top of its
// price.
Prospects prospects(const game::GameState& state);

// Cash plus every holding at its price and prospect.
double value(const game::GameState& state, int player, const Prospects& gain);

// How far ahead of the best rival a state leaves a player: the game is won
// by the highest net worth, not by a large one.
double standing(const game::GameState& state, int me, const Prospects& gain);

// Amounts to trade of each company, by company number (0 for none).
struct Plan {
  std::array<long, game::COMPANIES + 1> shares{};
};

// What a share of the company promises for each dollar of its price.
double promise(const game::GameState& state,
               const Prospects& gain,
               int company);

// The company in play whose shares promise most for their price (0 when
// none is in play).
int most_promising(const game::GameState& state, const Prospects& gain);

// All the cash into `main` (the most promising company when 0), after
// selling what promises clearly less and comes earlier in the purchase's
// order, and after topping up a stake in each other company.
Plan plan_purchases(const game::GameState& state,
                    const Prospects& gain,
                    int main = 0);

// Makes the purchases as the purchase itself would.
void apply_plan(game::GameState& state, const Plan& plan);
game::GameState with_plan(game::GameState state, const Plan& plan);

// What the computer types for the plan: one answer per company in play.
std::vector<std::string> plan_answers(const game::GameState& state,
                                      const Plan& plan);

}  // namespace strategy
