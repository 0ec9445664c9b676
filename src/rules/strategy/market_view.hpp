#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "state/state.hpp"

namespace strategy {

// What the players can see of the market, read straight from the state.

// The companies in play, in company order: a handful, kept off the heap
// because every turn a search plays out asks for them.
class CompanyList {
 public:
  void push_back(int company) { list_[size_++] = company; }
  auto begin() const { return list_.begin(); }
  auto end() const {
    return list_.begin() + static_cast<std::ptrdiff_t>(size_);
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int operator[](std::size_t k) const { return list_[k]; }

 private:
  std::array<int, game::COMPANIES> list_{};
  std::size_t size_ = 0;
};

CompanyList companies_in_play(const game::GameState& state);

// A computer trades at most this many shares at a time: every such number
// is exact in single precision, so the amount typed is the amount meant.
constexpr long MOST_SHARES = 1L << 24;

// The most whole shares the cash pays for, by the purchase's own cash test.
long affordable_shares(float cash, float price);
// The whole shares of a holding that can be sold.
long whole_shares(float holdings);

double total_holdings(const game::GameState& state, int company);

// The highest net worth among the other players.
float best_rival_worth(const game::GameState& state, int player);

// The distinct squares next to a company, by what they hold.
struct Room {
  int empty = 0;
  int outposts = 0;
  int stars = 0;
  // How much growth they promise together: an outpost brings a square with
  // it, a star five squares' worth of price.
  double reach() const { return empty + 2.0 * outposts + 6.0 * stars; }
};

// Every company's room, by company number, and the free squares of the
// galaxy, in one look over the map.
struct Rooms {
  std::array<Room, game::COMPANIES + 1> of{};
  int free_squares = 0;
};
Rooms rooms_to_grow(const game::GameState& state);

}  // namespace strategy
