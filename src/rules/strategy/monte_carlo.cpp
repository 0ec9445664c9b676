#include "rules/strategy/monte_carlo.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "rules/market/dividends.hpp"
#include "rules/moves/placement.hpp"
#include "rules/strategy/computer.hpp"
#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"
#include "rules/strategy/playout.hpp"
#include "rules/strategy/valuation.hpp"

namespace strategy {
namespace {

// Where an answer leaves the game: before the purchases of the turn it was
// given in (a move), or at the end of that turn (`over` when it ended the
// game).
struct Start {
  game::GameState state;
  bool purchases_due = false;
  bool over = false;
};

// 1 for a win, a half for a tie for the best worth, 0 for a loss.
double result(const game::GameState& state, int me) {
  const float mine = net_worth(state, me);
  const float rival = best_rival_worth(state, me);
  return mine > rival ? 1.0 : mine == rival ? 0.5 : 0.0;
}

// The index of the answer with the best mean result over the samples.
std::size_t best_answer(const std::vector<Start>& starts,
                        int budget,
                        int me,
                        Dice& dice,
                        const std::function<void()>& breathe) {
  const game::GameState& first = starts.front().state;
  const int turns = std::max(1, turns_left(first) + 1);
  const int samples =
      std::max(1, budget / (turns * static_cast<int>(starts.size())));
  const LeadParts as_normal{};
  std::vector<double> total(starts.size(), 0.0);
  game::GameState state;
  for (int s = 0; s < samples; ++s) {
    const std::uint64_t seed = dice.next();
    for (std::size_t k = 0; k < starts.size(); ++k) {
      state = starts[k].state;
      Dice future(seed);
      bool going = !starts[k].over;
      if (starts[k].purchases_due) {
        apply_plan(state, normal_purchases(state, future));
        going = end_turn(state);
      }
      while (going) {
        going = play_turn(state, me, as_normal, future);
        breathe();
      }
      total[k] += result(state, me);
    }
  }
  return static_cast<std::size_t>(std::max_element(total.begin(), total.end()) -
                                  total.begin());
}

}  // namespace

std::string MonteCarloPlayer::move_answer(const game::GameState& state) {
  breathe();
  if (state.candidate_count <= 1) {
    return square_text(state.candidates[1]);
  }
  std::vector<Start> starts;
  for (int k = 1; k <= state.candidate_count; ++k) {
    game::GameState after = state;
    moves::apply_move(after, state.candidates[k]);
    market::pay_dividends(after);
    starts.push_back({std::move(after), true, false});
  }
  const std::size_t pick = best_answer(starts, budget_, state.current_player,
                                       dice_, [this] { breathe(); });
  return square_text(state.candidates[static_cast<int>(pick) + 1]);
}

// The answers it weighs: for each company in play, the normal level's way
// to spend with that company as the main purchase.
std::vector<std::string> MonteCarloPlayer::purchase_answers(
    const game::GameState& state) {
  breathe();
  const CompanyList in_play = companies_in_play(state);
  if (in_play.empty()) {
    return {};
  }
  const Prospects gain = prospects(state);
  std::vector<Plan> plans;
  std::vector<Start> starts;
  for (int c : in_play) {
    plans.push_back(plan_purchases(state, gain, c));
    game::GameState after = with_plan(state, plans.back());
    const bool over = !end_turn(after);
    starts.push_back({std::move(after), false, over});
  }
  if (plans.size() == 1) {
    return plan_answers(state, plans.front());
  }
  const std::size_t pick = best_answer(starts, budget_, state.current_player,
                                       dice_, [this] { breathe(); });
  return plan_answers(state, plans[pick]);
}

}  // namespace strategy
