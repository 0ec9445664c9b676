#include "rules/strategy/computer.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "rules/moves/placement.hpp"
#include "rules/strategy/lookahead.hpp"
#include "rules/strategy/market_view.hpp"
#include "state/worth.hpp"

namespace strategy {
namespace {

using Prospects = std::array<double, game::COMPANIES + 1>;

// A company's reach at which a square next to it counts twice.
constexpr double REACH_FOR_DOUBLE = 10.0;
// The part of the chances of growing that movers take.
constexpr double CHANCES_TAKEN = 0.35;

int turns_left(const game::GameState& state) {
  return std::max(0, state.max_moves - state.move_count - 1);
}

// What a share of each company may still gain by the end, on top of its
// price: for each turn that remains, the chance that one of the five offered
// squares lies next to the company, times what a square there is worth (more
// where outposts and stars wait around it). Only about a third of those
// chances are taken: movers often have better squares to play.
Prospects prospects(const game::GameState& state) {
  Prospects gain{};
  int free_squares = 0;
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      free_squares += state.map.at(row, column) == game::CellCode::EMPTY_SPACE;
    }
  }
  const double turns = turns_left(state);
  for (int c : companies_in_play(state)) {
    const Room room = room_to_grow(state, c);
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

// Amounts to trade of each company in play, in company order.
struct Plan {
  std::array<long, game::COMPANIES + 1> shares{};
};

// Shares are sold for a company that comes later in the purchase only when
// it promises this much more for each dollar: a sale is never undone at the
// same price, and a wrong guess is paid for twice.
constexpr double SELL_MARGIN = 0.5;

// A merger pays the absorbed company's holders a bonus shared by their
// holdings, however few: a small stake in every other company in play claims
// a part of it.
constexpr long STAKE = 3;

// All the cash into the company whose shares promise most for their price,
// after selling what promises clearly less and comes earlier in the
// purchase's order, and after topping up a stake in each other company.
Plan plan_purchases(const game::GameState& state, const Prospects& gain) {
  Plan plan;
  const int me = state.current_player;
  const std::vector<int> in_play = companies_in_play(state);
  if (in_play.empty()) {
    return plan;
  }
  auto ratio = [&](int c) {
    return gain[c] / static_cast<double>(state.companies[c].share_price);
  };
  int best = in_play.front();
  for (int c : in_play) {
    if (ratio(c) > ratio(best)) {
      best = c;
    }
  }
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
  float cash = state.players[me].cash;
  for (int c : in_play) {
    const float price = state.companies[c].share_price;
    if (c < best && ratio(c) + SELL_MARGIN < ratio(best)) {
      const long held = whole_shares(state.holdings[c][me]);
      if (held > 0) {
        plan.shares[c] = -held;
        cash = cash - static_cast<float>(-held) * price;
      }
    }
    if (c != best && plan.shares[c] == 0) {
      plan.shares[c] =
          std::min(stake_wanted(c), affordable_shares(cash, price));
      cash = cash - static_cast<float>(plan.shares[c]) * price;
    }
    if (c == best) {
      plan.shares[c] = affordable_shares(cash - reserve, price);
      cash = cash - static_cast<float>(plan.shares[c]) * price;
    }
  }
  return plan;
}

// The state after the purchases, as the purchase itself would leave it.
game::GameState with_plan(game::GameState state, const Plan& plan) {
  const int me = state.current_player;
  for (int c = 1; c <= game::COMPANIES; ++c) {
    const auto amount = static_cast<float>(plan.shares[c]);
    state.holdings[c][me] += amount;
    state.players[me].cash =
        state.players[me].cash - amount * state.companies[c].share_price;
  }
  return state;
}

// How far ahead of the best rival a state leaves a player: the game is won
// by the highest net worth, not by a large one.
double standing(const game::GameState& state, int me) {
  const Prospects gain = prospects(state);
  const double mine = value(state, me, gain);
  double rival = -std::numeric_limits<double>::infinity();
  for (int p = 1; p <= state.player_count; ++p) {
    if (p != me) {
      rival = std::max(rival, value(state, p, gain));
    }
  }
  return mine - rival;
}

}  // namespace

// Each offered square is placed on a copy by the game's own rules, followed
// by the purchases the computer would make after it.
std::string ComputerPlayer::move_answer(const game::GameState& state) {
  const int me = state.current_player;
  int best = 1;
  double best_score = 0.0;
  for (int k = 1; k <= state.candidate_count; ++k) {
    const game::GameState after = after_placement(state, state.candidates[k]);
    const game::GameState bought =
        with_plan(after, plan_purchases(after, prospects(after)));
    const double score = standing(bought, me);
    if (k == 1 || score > best_score) {
      best = k;
      best_score = score;
    }
  }
  return square_text(state.candidates[best]);
}

std::vector<std::string> ComputerPlayer::purchase_answers(
    const game::GameState& state) {
  const Plan plan = plan_purchases(state, prospects(state));
  std::vector<std::string> answers;
  for (int c : companies_in_play(state)) {
    answers.push_back(amount_text(plan.shares[c]));
  }
  return answers;
}

}  // namespace strategy
