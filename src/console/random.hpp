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

}  // namespace console
