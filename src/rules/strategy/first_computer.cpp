#include "rules/strategy/first_computer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "rules/moves/placement.hpp"

// Kept as it was written, with the few helpers of the strategy folder it
// used then: a change to theirs must not change how it plays.
namespace strategy {
namespace {

// What it read the market with then, as it was.
constexpr long MOST_SHARES = 1L << 24;

struct Room {
  int empty = 0;
  int outposts = 0;
  int stars = 0;
};

game::GameState after_placement(const game::GameState& state,
                                game::Square square) {
  game::GameState after = state;
  moves::apply_move(after, square);
  return after;
}

std::string square_text(game::Square square) {
  std::string text = std::to_string(square.row);
  text.push_back(static_cast<char>('A' + square.column - 1));
  return text;
}

std::string amount_text(long shares) {
  return shares == 0 ? std::string() : std::to_string(shares);
}

std::vector<int> companies_in_play(const game::GameState& state) {
  std::vector<int> in_play;
  for (int c = 1; c <= game::COMPANIES; ++c) {
    if (state.companies[c].size > 0) {
      in_play.push_back(c);
    }
  }
  return in_play;
}

long affordable_shares(float cash, float price) {
  if (!(cash > 0.0f) || !(price > 0.0f)) {
    return 0;
  }
  const float quotient = std::floor(cash / price);
  auto shares = quotient < static_cast<float>(MOST_SHARES)
                    ? static_cast<long>(quotient)
                    : MOST_SHARES;
  // The quotient may round up across a whole number.
  while (shares > 0 && static_cast<float>(shares) * price > cash) {
    --shares;
  }
  return shares;
}

long whole_shares(float holdings) {
  if (!(holdings >= 1.0f)) {
    return 0;
  }
  return holdings < static_cast<float>(MOST_SHARES)
             ? static_cast<long>(holdings)
             : MOST_SHARES;
}

Room room_to_grow(const game::GameState& state, int company) {
  const game::CellCode code = game::company_code(company);
  Room room;
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      const game::CellCode here = state.map.at(row, column);
      if (game::company_of(here) != 0) {
        continue;
      }
      const bool next_to = state.map.at(row - 1, column) == code ||
                           state.map.at(row + 1, column) == code ||
                           state.map.at(row, column - 1) == code ||
                           state.map.at(row, column + 1) == code;
      if (!next_to) {
        continue;
      }
      if (here == game::CellCode::EMPTY_SPACE) {
        ++room.empty;
      } else if (here == game::CellCode::OUTPOST) {
        ++room.outposts;
      } else if (here == game::CellCode::STAR) {
        ++room.stars;
      }
    }
  }
  return room;
}

using Prospects = std::array<double, game::COMPANIES + 1>;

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
    const double reach = room.empty + 2.0 * room.outposts + 6.0 * room.stars;
    const double chance =
        std::min(1.0, 5.0 * room.empty / std::max(1, free_squares));
    gain[c] = turns * chance * 100.0 * (1.0 + reach / 10.0) * 0.35;
  }
  return gain;
}

double value(const game::GameState& state, int player, const Prospects& gain) {
  auto worth = static_cast<double>(state.players[player].cash);
  for (int c = 1; c <= game::COMPANIES; ++c) {
    worth += static_cast<double>(state.holdings[c][player]) *
             (static_cast<double>(state.companies[c].share_price) + gain[c]);
  }
  return worth;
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
std::string FirstComputer::move_answer(const game::GameState& state) {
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

std::vector<std::string> FirstComputer::purchase_answers(
    const game::GameState& state) {
  const Plan plan = plan_purchases(state, prospects(state));
  std::vector<std::string> answers;
  for (int c : companies_in_play(state)) {
    answers.push_back(amount_text(plan.shares[c]));
  }
  return answers;
}

}  // namespace strategy
