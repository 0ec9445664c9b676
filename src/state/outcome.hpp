#pragma once

#include <array>
#include <cstdint>

#include "state/state.hpp"

namespace game {

// What the rules did with a move, for the display to tell afterwards. It
// holds only numbers: the names it needs are the state's, which a move
// never changes. Fixed in size, so that a look-ahead pays no allocation.

// One player's part in a merger.
struct Exchange {
  float old_shares = 0.0f;  // of the absorbed company
  float new_shares = 0.0f;  // of the survivor, given for them
  float holdings = 0.0f;    // of the survivor afterwards, before any split
  float bonus = 0.0f;
  friend bool operator==(const Exchange&, const Exchange&) = default;
};

struct Merger {
  int absorbed = 0;
  int survivor = 0;
  // exchanges[player]; slot 0 unused
  std::array<Exchange, MAX_PLAYERS + 1> exchanges{};
  bool split = false;  // the survivor's price reached the split
  friend bool operator==(const Merger&, const Merger&) = default;
};

enum class MoveKind : std::uint8_t { OUTPOST, FOUNDED, GREW, MERGED };

struct MoveOutcome {
  MoveKind kind = MoveKind::OUTPOST;
  int company = 0;  // founded, grown, or the survivor of the mergers
  int squares = 0;  // squares the company gained: the move and outposts
  int stars = 0;    // stars beside the move, each raising the price
  // In the order settled: at most one for each side.
  std::array<Merger, SIDES> mergers{};
  int merger_count = 0;
  bool split = false;  // the founded or grown company's price reached it
  friend bool operator==(const MoveOutcome&, const MoveOutcome&) = default;
};

}  // namespace game
