#pragma once

#include <cstdint>

#include "console/random.hpp"

namespace strategy {

// A computer player's own numbers: its choices never draw on the game's
// generator, so they leave what the game offers alone.
class Dice : public console::SplitMix64 {
 public:
  explicit Dice(std::uint64_t seed = 0) : SplitMix64(seed) {}
  // 0 <= u < 1.
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

}  // namespace strategy
