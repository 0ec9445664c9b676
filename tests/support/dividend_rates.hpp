#pragma once

#include <array>

namespace test {

// The rate as recomputed at move_count j: 0.04 x (4.5 - the sum of
// 1/(17 - i) for i = 0 to j), worked out by hand; from move 16 on it stays.
inline constexpr std::array<float, 17> RATE_AT = {
    0.1776471f, 0.1751471f, 0.1724804f, 0.1696232f, 0.1665463f, 0.1632130f,
    0.1595766f, 0.1555766f, 0.1511322f, 0.1461322f, 0.1404179f, 0.1337512f,
    0.1257512f, 0.1157512f, 0.1024179f, 0.0824179f, 0.0424179f};

// The rate a turn plays with: the one of the first player's latest turn
// during the first 17 turns, recomputed at every turn after.
inline float rate_for_turn(int move_count, int players) {
  if (move_count > 16) {
    return RATE_AT[16];
  }
  return RATE_AT[move_count - move_count % players];
}

// Player counts with the player who begins, for the rotation tests.
struct Rotation {
  int players;
  int first;
};
inline constexpr Rotation ROTATIONS[] = {{2, 1}, {2, 2}, {3, 1},
                                         {3, 3}, {4, 1}, {4, 2}};

}  // namespace test
