#include "rules/strategy/market_view.hpp"

#include <bitset>
#include <cmath>
#include <cstddef>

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
  // The galaxy as boards of a bit a square, with a spare bit after each row
  // so that a step sideways never wraps onto the next row.
  constexpr std::size_t STRIDE = game::MAP_COLUMNS + 1;
  using Board = std::bitset<game::MAP_ROWS * STRIDE>;
  Board empty;
  Board outposts;
  Board stars;
  std::array<Board, game::COMPANIES + 1> companies{};
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      const auto bit = static_cast<std::size_t>(row - 1) * STRIDE +
                       static_cast<std::size_t>(column - 1);
      const game::CellCode here = state.map.at(row, column);
      if (here == game::CellCode::EMPTY_SPACE) {
        empty.set(bit);
      } else if (here == game::CellCode::OUTPOST) {
        outposts.set(bit);
      } else if (here == game::CellCode::STAR) {
        stars.set(bit);
      } else if (const int c = game::company_of(here); c != 0) {
        companies[static_cast<std::size_t>(c)].set(bit);
      }
    }
  }
  Rooms rooms;
  rooms.free_squares = static_cast<int>(empty.count());
  for (int c = 1; c <= game::COMPANIES; ++c) {
    const Board& own = companies[static_cast<std::size_t>(c)];
    if (own.none()) {
      continue;
    }
    // Each square next to the company once, however many sides it holds.
    const Board next =
        (own << 1) | (own >> 1) | (own << STRIDE) | (own >> STRIDE);
    Room& room = rooms.of[static_cast<std::size_t>(c)];
    room.empty = static_cast<int>((next & empty).count());
    room.outposts = static_cast<int>((next & outposts).count());
    room.stars = static_cast<int>((next & stars).count());
  }
  return rooms;
}

}  // namespace strategy
