#include "rules/strategy/valuation.hpp"

#include <algorithm>
#include <limits>
#include <vector>

#include "rules/market/trade.hpp"
#include "rules/moves/placement.hpp"
#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"
#include "state/worth.hpp"

namespace strategy {
namespace {

// A company's reach at which a square next to it counts twice.
constexpr double REACH_FOR_DOUBLE = 10.0;
// The part of the chances of growing that movers take.
constexpr double CHANCES_TAKEN = 0.35;

// Shares are sold for a company that comes later in the purchase only when
// it promises this much more for each dollar: a sale is never undone at the
// same price, and a wrong guess is paid for twice.
constexpr double SELL_MARGIN = 0.5;

// A merger pays the absorbed company's holders a bonus shared by their
// holdings, however few: a small stake in every other company in play claims
// a part of it.
constexpr long STAKE = 3;

}  // namespace

int turns_left(const game::GameState& state) {
  return std::max(0, state.max_moves - state.move_count - 1);
}

// For each turn that remains, the chance that one of the five offered
// squares lies next to the company, times what a square there is worth (more
// where outposts and stars wait around it). Only about a third of those
// chances are taken: movers often have better squares to play.
Prospects prospects(const game::GameState& state) {
  Prospects gain{};
  const Rooms rooms = rooms_to_grow(state);
  const int free_squares = rooms.free_squares;
  const double turns = turns_left(state);
  for (int c : companies_in_play(state)) {
    const Room& room = rooms.of[static_cast<std::size_t>(c)];
    const double chance =
        std::min(1.0, static_cast<double>(game::CANDIDATES) * room.empty /
                          std::max(1, free_squares));
    gain[c] = turns * chance * static_cast<double>(moves::SQUARE_PRICE) *
              (1.0 + room.reach() / REACH_FOR_DOUBLE) * CHANCES_TAKEN;
  }
  return gain;
}

double value(const game::GameState& state, int player, const Prospects& gain) {
  return game::shares_worth(
      state, player, static_cast<double>(state.players[player].cash),
      [&](int c) {
        return static_cast<double>(state.companies[c].share_price) + gain[c];
      });
}

double standing(const game::GameState& state, int me, const Prospects& gain) {
  const double mine = value(state, me, gain);
  double rival = -std::numeric_limits<double>::infinity();
  for (int p = 1; p <= state.player_count; ++p) {
    if (p != me) {
      rival = std::max(rival, value(state, p, gain));
    }
  }
  return mine - rival;
}

double promise(const game::GameState& state,
               const Prospects& gain,
               int company) {
  return gain[company] /
         static_cast<double>(state.companies[company].share_price);
}

int most_promising(const game::GameState& state, const Prospects& gain) {
  int best = 0;
  for (int c : companies_in_play(state)) {
    if (best == 0 || promise(state, gain, c) > promise(state, gain, best)) {
      best = c;
    }
  }
  return best;
}

Plan plan_purchases(const game::GameState& state,
                    const Prospects& gain,
                    int main) {
  Plan plan;
  const int me = state.current_player;
  const int best = main != 0 ? main : most_promising(state, gain);
  if (best == 0) {
    return plan;
  }
  const CompanyList in_play = companies_in_play(state);
  auto stake_wanted = [&](int c) {
    return std::max(0L, STAKE - whole_shares(state.holdings[c][me]));
  };
  // Kept back from the main purchase for the stakes offered after it.
  float reserve = 0.0f;
  for (int c : in_play) {
    if (c > best) {
      reserve +=
          static_cast<float>(stake_wanted(c)) * state.companies[c].share_price;
    }
  }
  const double best_promise = promise(state, gain, best);
  float cash = state.players[me].cash;
  for (int c : in_play) {
    const float price = state.companies[c].share_price;
    if (c < best && promise(state, gain, c) + SELL_MARGIN < best_promise) {
      const long held = whole_shares(state.holdings[c][me]);
      if (held > 0) {
        plan.shares[c] = -held;
        cash = market::cash_after(cash, static_cast<float>(-held), price);
      }
    }
    if (c != best && plan.shares[c] == 0) {
      plan.shares[c] =
          std::min(stake_wanted(c), affordable_shares(cash, price));
      cash =
          market::cash_after(cash, static_cast<float>(plan.shares[c]), price);
    }
    if (c == best) {
      plan.shares[c] = affordable_shares(cash - reserve, price);
      cash =
          market::cash_after(cash, static_cast<float>(plan.shares[c]), price);
    }
  }
  return plan;
}

void apply_plan(game::GameState& state, const Plan& plan) {
  for (int c = 1; c <= game::COMPANIES; ++c) {
    // Every plan is made within the purchase's limits, so each trade is
    // taken as its answer would be at the offer.
    market::trade_shares(state, c, static_cast<float>(plan.shares[c]));
  }
}

game::GameState with_plan(game::GameState state, const Plan& plan) {
  apply_plan(state, plan);
  return state;
}

std::vector<std::string> plan_answers(const game::GameState& state,
                                      const Plan& plan) {
  std::vector<std::string> answers;
  for (int c : companies_in_play(state)) {
    answers.push_back(amount_text(plan.shares[c]));
  }
  return answers;
}

}  // namespace strategy
