#include "rules/strategy/market_view.hpp"

#include <cstdint>

#include "rules/market/trade.hpp"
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
  const float quotient = market::max_shares(cash, price);
  auto shares = quotient < static_cast<float>(MOST_SHARES)
                    ? static_cast<long>(quotient)
                    : MOST_SHARES;
  // The offer's maximum may be one more than the cash pays for.
  while (shares > 0 &&
         !market::cash_pays(cash, static_cast<float>(shares), price)) {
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

namespace {

// The galaxy as a board of a bit a square, with a spare bit after each row
// so that a step sideways never wraps onto the next row: 117 bits in two
// words, and counted without the library's popcount, which is a call where
// the processor's own instruction cannot be assumed.
constexpr int STRIDE = game::MAP_COLUMNS + 1;
constexpr int BITS = game::MAP_ROWS * STRIDE;
constexpr std::uint64_t HIGH_MASK = (std::uint64_t{1} << (BITS - 64)) - 1;

struct Board {
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  void set(int bit) {
    if (bit < 64) {
      low |= std::uint64_t{1} << bit;
    } else {
      high |= std::uint64_t{1} << (bit - 64);
    }
  }
  bool none() const { return (low | high) == 0; }
  // Shifted towards higher squares, or lower ones, by fewer than 64.
  Board up(int n) const {
    return {low << n, ((high << n) | (low >> (64 - n))) & HIGH_MASK};
  }
  Board down(int n) const {
    return {(low >> n) | (high << (64 - n)), high >> n};
  }
  Board operator|(Board other) const {
    return {low | other.low, high | other.high};
  }
  Board operator&(Board other) const {
    return {low & other.low, high & other.high};
  }
};

int bits_in(std::uint64_t x) {
  x = x - ((x >> 1U) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2U) & 0x3333333333333333ULL);
  x = (x + (x >> 4U)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56U);
}

int bits_in(Board board) {
  return bits_in(board.low) + bits_in(board.high);
}

}  // namespace

Rooms rooms_to_grow(const game::GameState& state) {
  Board empty;
  Board outposts;
  Board stars;
  std::array<Board, game::COMPANIES + 1> companies{};
  for (int row = 1; row <= game::MAP_ROWS; ++row) {
    for (int column = 1; column <= game::MAP_COLUMNS; ++column) {
      const int bit = (row - 1) * STRIDE + (column - 1);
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
  rooms.free_squares = bits_in(empty);
  for (int c = 1; c <= game::COMPANIES; ++c) {
    const Board& own = companies[static_cast<std::size_t>(c)];
    if (own.none()) {
      continue;
    }
    // Each square next to the company once, however many sides it holds.
    const Board next =
        own.up(1) | own.down(1) | own.up(STRIDE) | own.down(STRIDE);
    Room& room = rooms.of[static_cast<std::size_t>(c)];
    room.empty = bits_in(next & empty);
    room.outposts = bits_in(next & outposts);
    room.stars = bits_in(next & stars);
  }
  return rooms;
}

}  // namespace strategy
