#pragma once

#include <cstdint>

namespace console {

// The game's one random generator: a 24-bit linear congruential sequence.
class Random {
 public:
  // Next value, 0 <= r < 1, exact in single precision.
  float random();
  // Bits 8-23 of the state become n (as 16 bits); bits 0-7 stay.
  void seed_random(std::int16_t n);
  std::uint32_t state() const { return seed_; }
  friend bool operator==(const Random&, const Random&) = default;

 private:
  std::uint32_t seed_ = 5;
};

// splitmix64: numbers of one's own, apart from the game's generator, for
// those who play or test the game (drawing them never shifts what the game
// offers).
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // 0 to n - 1
  int below(int n) {
    return static_cast<int>(next() % static_cast<std::uint64_t>(n));
  }
  std::uint64_t state() const { return state_; }
  void set_state(std::uint64_t state) { state_ = state; }

 private:
  std::uint64_t state_;
};

}  // namespace console
