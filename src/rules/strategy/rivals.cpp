/*
 * Keeps, for each player, a tally of answers that only the lead baseline or only the normal level
 * would have given, and turns it into a probability. Each prompt is copied as it is shown, and an
 * answer is judged later against that copy: a move at the purchase prompt that follows it,
 * purchases at the next move prompt. The judging replays both ways of playing on the copy, so the
 * two watch calls have to come in table order, or an answer goes uncounted.
 */
#include "rules/strategy/rivals.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rules/strategy/baselines.hpp"
#include "rules/strategy/computer.hpp"
#include "rules/strategy/market_view.hpp"
#include "rules/strategy/valuation.hpp"

namespace strategy {
namespace {

// Each answer only one way of playing explains makes the other this much
// less likely.
constexpr double ODDS = 0.3;

// Whether a plan leaves the player holding what it holds in `after`.
bool holds_as(const game::GameState& before,
              const Plan& plan,
              const game::GameState& after) {
  const game::GameState planned = with_plan(before, plan);
  const int player = before.current_player;
  for (int c = 1; c <= game::COMPANIES; ++c) {
    // Holdings are single precision, so they are compared with a small tolerance; cash is not
    // compared.
    if (std::abs(planned.holdings[c][player] - after.holdings[c][player]) >
        0.001f) {
      return false;
    }
  }
  return true;
}

}  // namespace

void RivalStyles::count(int player, bool lead_fits, bool normal_fits) {
  Tally& tally = tally_[static_cast<std::size_t>(player)];
  if (lead_fits && !normal_fits) {
    tally.lead_only += 1;
  } else if (normal_fits && !lead_fits) {
    tally.normal_only += 1;
  }
}

void RivalStyles::settle_purchases(const game::GameState& next) {
  if (!at_purchases_ || next.move_count != at_purchases_->move_count + 1) {
    return;
  }
  const game::GameState& before = *at_purchases_;
  const int player = before.current_player;
  const Prospects gain = prospects(before);
  const std::vector<int> mains = normal_mains(before, gain);
  // Several main companies may suit the normal level, and a match with one is enough; with none,
  // only untouched holdings fit.
  const bool normal_fits =
      std::any_of(mains.begin(), mains.end(),
                  [&](int main) {
                    return holds_as(before, plan_purchases(before, gain, main),
                                    next);
                  }) ||
      (mains.empty() && holds_as(before, {}, next));
  count(player, holds_as(before, lead_plan(before), next), normal_fits);
}

void RivalStyles::watch_move(const game::GameState& state) {
  if (at_move_ && state.move_count < at_move_->move_count) {
    tally_ = {};  // a new game, perhaps with other people
  }
  // Settling needs the copy from the purchase prompt, so it comes before the reset.
  settle_purchases(state);
  at_purchases_.reset();
  at_move_ = state;
}

void RivalStyles::watch_purchases(const game::GameState& state) {
  if (at_move_ && at_move_->move_count == state.move_count &&
      at_move_->current_player == state.current_player) {
    const game::GameState& before = *at_move_;
    const game::Square played{state.move_row, state.move_column};
    int move = 0;
    for (int k = 1; k <= before.candidate_count; ++k) {
      if (before.candidates[k] == played) {
        move = k;
      }
    }
    if (move != 0) {
      double doubt = 0.0;
      const std::vector<int> normal = normal_moves(before, doubt);
      count(state.current_player, lead_move(before) == move,
            std::find(normal.begin(), normal.end(), move) != normal.end());
    }
  }
  at_purchases_ = state;
}

double RivalStyles::lead_part(int player) const {
  const Tally& tally = tally_[static_cast<std::size_t>(player)];
  // Even tallies give 0.5; a lead of one gives 1 / 1.3, about 0.77, and of two 1 / 1.09, about
  // 0.92.
  return 1.0 / (1.0 + std::pow(ODDS, tally.lead_only - tally.normal_only));
}

}  // namespace strategy
