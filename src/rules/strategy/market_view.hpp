#pragma once

#include <array>
#include <vector>

#include "state/state.hpp"

namespace strategy {

// What the players can see of the market, read straight from the state.

std::vector<int> companies_in_play(const game::GameState& state);

// A computer trades at most this many shares at a time: every such number
// is exact in single precision, so the amount typed is the amount meant.
constexpr long MOST_SHARES = 1L << 24;

// The most whole shares the cash pays for, by the purchase's own test
// (amount times price in single precision, not above the cash).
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
Room room_to_grow(const game::GameState& state, int company);

// Every company's room, by company number, and the free squares of the
// galaxy, in one look over the map.
struct Rooms {
  std::array<Room, game::COMPANIES + 1> of{};
  int free_squares = 0;
};
Rooms rooms_to_grow(const game::GameState& state);

}  // namespace strategy
