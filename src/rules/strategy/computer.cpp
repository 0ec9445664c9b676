#include "rules/strategy/computer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"
#include "rules/strategy/valuation.hpp"

namespace strategy {
namespace {

// Squares whose standings lie within this part of the computer's own worth
// (and this many dollars) of the best count as equally good.
constexpr double NEAR_PART = 0.004;
constexpr double NEAR_DOLLARS = 50.0;
// Companies whose promise per dollar lies this close to the best's.
constexpr double NEAR_PROMISE = 0.02;

template <typename T>
T pick_one(const std::vector<T>& equal, Dice& dice) {
  return equal.size() == 1 ? equal.front()
                           : equal[static_cast<std::size_t>(
                                 dice.below(static_cast<int>(equal.size())))];
}

}  // namespace

// Each offered square is placed on a copy by the game's own rules, followed
// by the purchases the computer would make after it.
std::vector<int> normal_moves(const game::GameState& state, double& doubt) {
  const int me = state.current_player;
  std::vector<double> scores;
  for (int k = 1; k <= state.candidate_count; ++k) {
    const game::GameState after = after_placement(state, state.candidates[k]);
    // Purchases change no prospect: the map stays as it is.
    const Prospects gain = prospects(after);
    const game::GameState bought =
        with_plan(after, plan_purchases(after, gain));
    scores.push_back(standing(bought, me, gain));
  }
  const double best = *std::max_element(scores.begin(), scores.end());
  const double near =
      NEAR_DOLLARS +
      NEAR_PART * std::abs(static_cast<double>(net_worth(state, me)));
  std::vector<int> equal;
  double second = -HUGE_VAL;
  for (int k = 1; k <= state.candidate_count; ++k) {
    const double score = scores[static_cast<std::size_t>(k - 1)];
    if (score >= best - near) {
      equal.push_back(k);
    } else {
      second = std::max(second, score);
    }
  }
  // A toss-up among equals; otherwise doubt grows as the runner-up nears.
  doubt = equal.size() > 1 ? 1.0
                           : std::clamp(4.0 * near / (best - second), 0.0, 1.0);
  return equal;
}

int normal_move(const game::GameState& state, Dice& dice, double& doubt) {
  return pick_one(normal_moves(state, doubt), dice);
}

std::vector<int> normal_mains(const game::GameState& state,
                              const Prospects& gain) {
  std::vector<int> equal;
  const int main = most_promising(state, gain);
  if (main == 0) {
    return equal;
  }
  const double best = promise(state, gain, main);
  for (int c : companies_in_play(state)) {
    if (promise(state, gain, c) >= best * (1.0 - NEAR_PROMISE)) {
      equal.push_back(c);
    }
  }
  return equal;
}

Plan normal_purchases(const game::GameState& state, Dice& dice) {
  const Prospects gain = prospects(state);
  const std::vector<int> equal = normal_mains(state, gain);
  if (equal.empty()) {
    return {};
  }
  return plan_purchases(state, gain, pick_one(equal, dice));
}

std::string ComputerPlayer::move_answer(const game::GameState& state) {
  return square_text(state.candidates[normal_move(state, dice_, doubt_)]);
}

std::vector<std::string> ComputerPlayer::purchase_answers(
    const game::GameState& state) {
  return plan_answers(state, normal_purchases(state, dice_));
}

}  // namespace strategy
