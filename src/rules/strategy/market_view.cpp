#include "rules/strategy/market_view.hpp"

#include <bit>
#include <cmath>

#include "rules/strategy/lookahead.hpp"

namespace strategy {

CompanyList companies_in_play(const game::GameState& state) {
  CompanyList in_play;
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

double total_holdings(const game::GameState& state, int company) {
  double total = 0.0;
  for (int p = 1; p <= state.player_count; ++p) {
    total += static_cast<double>(state.holdings[company][p]);
  }
  return total;
}

float best_rival_worth(const game::GameState& state, int player) {
  float best = 0.0f;
  bool any = false;
  for (int p = 1; p <= state.player_count; ++p) {
    if (p == player) {
      continue;
    }
    const float worth = net_worth(state, p);
    if (!any || worth > best) {
      best = worth;
      any = true;
    }
  }
  return best;
}

Rooms rooms_to_grow(const game::GameState& state) {
  Rooms rooms;
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      const game::CellCode here = state.map.at(row, column);
      if (game::company_of(here) != 0) {
        continue;
      }
      rooms.free_squares += here == game::CellCode::EMPTY_SPACE;
      // Each company next to the square once, however many sides it holds.
      unsigned seen = 0;
      for (const game::CellCode side :
           {state.map.at(row - 1, column), state.map.at(row + 1, column),
            state.map.at(row, column - 1), state.map.at(row, column + 1)}) {
        seen |= 1U << game::company_of(side);
      }
      // Bit 0 stands for no company.
      for (seen >>= 1U; seen != 0; seen &= seen - 1) {
        const int c = std::countr_zero(seen) + 1;
        Room& room = rooms.of[static_cast<std::size_t>(c)];
        if (here == game::CellCode::EMPTY_SPACE) {
          ++room.empty;
        } else if (here == game::CellCode::OUTPOST) {
          ++room.outposts;
        } else if (here == game::CellCode::STAR) {
          ++room.stars;
        }
      }
    }
  }
  return rooms;
}

}  // namespace strategy
