#pragma once

#include <cstddef>
#include <cstdint>

#include "console/random.hpp"

namespace test {

// A test's own numbers, apart from the game's generator.
class Dice : public console::SplitMix64 {
 public:
  using SplitMix64::SplitMix64;
  bool percent(int p) { return below(100) < p; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }
};

}  // namespace test
